// node_run.js -- mazesim for node: the run on a worker thread, signals on the main thread, streams as streams
//
// Put before emscripten's glue (--pre-js). The wasm run is one long
// synchronous call, during which its thread's event loop never turns: a
// signal listener there would only run once the run had ended. So the main
// thread only starts a worker that runs mazesim, passes its exit status on,
// and acts on signals at once: it takes the hold the run keeps over its
// renames, removes the temporary files the run holds, and ends the process
// by the signal, as the native build does. The names and the hold live in a
// shared buffer that tools/tempfiles.cpp writes (mazesimShared*).
var mazesimThreads = require('worker_threads');
var mazesimSlots = 8;  // as many as tools/tempfiles.cpp's kSlots
var mazesimSlotBytes = 4096 + 64;
var mazesimShared = null;  // Int32Array: [0] the hold (0 free, 1 held by the run, -1 ending), [1..8] slot in use
var mazesimNames = null;   // Uint8Array: the slots' names, NUL-terminated

if (mazesimThreads.isMainThread) {
  var mazesimBuffer = new SharedArrayBuffer(64 + mazesimSlots * mazesimSlotBytes);
  mazesimShared = new Int32Array(mazesimBuffer, 0, 16);
  mazesimNames = new Uint8Array(mazesimBuffer, 64);
  // This thread never compiles or runs the program itself.
  Module['instantiateWasm'] = function () { return {}; };
  var mazesimWorker = new mazesimThreads.Worker(__filename, {
    argv: process.argv.slice(2), workerData: mazesimBuffer, stdout: false, stderr: false,
  });
  var mazesimEnd = function (sig) {
    // The run's renames happen whole: wait until it lets go of its hold.
    while (Atomics.compareExchange(mazesimShared, 0, 0, -1) !== 0) {
      Atomics.wait(mazesimShared, 0, 1, 50);
    }
    var fs = require('fs');
    for (var slot = 0; slot < mazesimSlots; ++slot) {
      if (!Atomics.load(mazesimShared, 1 + slot)) continue;
      var bytes = mazesimNames.slice(slot * mazesimSlotBytes, (slot + 1) * mazesimSlotBytes);
      var name = Buffer.from(bytes.subarray(0, bytes.indexOf(0)));
      try { fs.unlinkSync(name); } catch (e) { /* already gone */ }
    }
    // With its last listener gone the signal has its default action again
    // (node ignores SIGPIPE until a listener comes and goes).
    process.removeAllListeners(sig);
    if (sig === 'SIGPIPE') {
      process.on(sig, function () {});
      process.removeAllListeners(sig);
    }
    process.kill(process.pid, sig);
    process.exit(1);  // not reached: the signal ends the process
  };
  ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT', 'SIGPIPE', 'SIGUSR1', 'SIGUSR2', 'SIGALRM', 'SIGVTALRM', 'SIGPROF', 'SIGXCPU']
    .forEach(function (sig) { process.on(sig, function () { mazesimEnd(sig); }); });
  mazesimWorker.on('message', function (message) { if (message === 'SIGPIPE') mazesimEnd('SIGPIPE'); });
  mazesimWorker.on('exit', function (status) { process.exit(status); });
  mazesimWorker.on('error', function (e) { process.stderr.write('mazesim: ' + e + '\n'); process.exit(1); });
} else {
  mazesimShared = new Int32Array(mazesimThreads.workerData, 0, 16);
  mazesimNames = new Uint8Array(mazesimThreads.workerData, 64);
  (function () {
    var fs = require('fs');
    // A write to a pipe whose reader has gone: the native build dies by
    // SIGPIPE there, which node ignores. The main thread does it instead.
    // Node puts the standard output's pipe in non-blocking mode when it
    // forwards this thread's console: a full pipe is waited for, as a
    // blocking write would, and so is an empty one read.
    var pause = new Int32Array(new SharedArrayBuffer(4));
    var blocking = function (call) {
      return function () {
        for (;;) {
          try {
            return call.apply(fs, arguments);
          } catch (e) {
            if (e.code !== 'EAGAIN') throw e;
            Atomics.wait(pause, 0, 0, 1);
          }
        }
      };
    };
    fs.readSync = blocking(fs.readSync);
    var writeSync = blocking(fs.writeSync);
    fs.writeSync = function () {
      try {
        return writeSync.apply(fs, arguments);
      } catch (e) {
        if (e.code === 'EPIPE') {
          // A hold of the run's (a last flush) is let go, or the main thread
          // would wait for it forever; this thread writes nothing more.
          if (Atomics.compareExchange(mazesimShared, 0, 1, 0) === 1) Atomics.notify(mazesimShared, 0);
          mazesimThreads.parentPort.postMessage('SIGPIPE');
          Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0);
        }
        throw e;
      }
    };
    // Node replaces a closed standard descriptor with /dev/null opened for
    // reading and writing, where a shell's redirection opens it one way only.
    var nodeFilledIn = function (fd) {
      try {
        var info = fs.readFileSync('/proc/self/fdinfo/' + fd, 'utf8').match(/flags:\s*([0-7]+)/);
        var st = fs.fstatSync(fd);
        return !!info && (parseInt(info[1], 8) & 3) === 2 && st.isCharacterDevice() && st.rdev === 0x103;
      } catch (e) {
        return false; // not Linux: left as it is
      }
    };
    var stdinClosed = nodeFilledIn(0);
    Module['preRun'] = [function () {
      // A pipe, FIFO or device is read and written as a stream, never at an offset.
      var open = FS.open;
      FS.open = function (path) {
        // Node fills a closed standard input with /dev/null too: its names
        // are refused as natively, where they name a descriptor no process has.
        if (stdinClosed && typeof path === 'string' && /^\/(dev\/stdin|dev\/fd\/0|proc\/self\/fd\/0)$/.test(path)) {
          throw new FS.ErrnoError(44); // ENOENT
        }
        var stream = open.apply(this, arguments);
        try {
          if (stream.nfd !== undefined && !fs.fstatSync(stream.nfd).isFile()) stream.seekable = false;
        } catch (e) { /* left as it is */ }
        return stream;
      };
    }];
    Module['onRuntimeInitialized'] = function () {
      // Node fills a closed standard output with /dev/null opened for reading
      // and writing, where a shell's redirection opens it write-only: writes
      // to it fail with EBADF (a descriptor no process has), as they do
      // natively. A /dev/null handed over read-write is taken for one too.
      if (nodeFilledIn(1)) {
        FS.streams[1].nfd = 0x7fffffff;
        var close = FS.close;
        FS.close = function (stream) {
          if (stream && stream.nfd === 0x7fffffff) return FS.closeStream(stream.fd);
          return close.apply(this, arguments);
        };
      }
    };
  })();
}
