# cdp.py -- a small DevTools-protocol client: headless Chromium driven over its debugging pipe
#
# Chromium started with --remote-debugging-pipe reads commands on its file
# descriptor 3 and writes answers and events on 4, each one JSON message
# ended by a NUL byte. No port is opened and no other program is needed.
import base64
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

from harness import wait_for

CHROMIUM = os.environ.get('CHROMIUM', '/usr/bin/chromium')


class CdpError(Exception):
    pass


class Browser:
    """One headless Chromium with a fresh profile; `page()` opens a tab."""

    def __init__(self, width=1280, height=1000, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix='mazechase-chromium-')
        to_chrome_r, to_chrome_w = os.pipe()
        from_chrome_r, from_chrome_w = os.pipe()
        flags = [
            '--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--disable-extensions', '--disable-default-apps', '--mute-audio',
            # A page that nobody looks at still runs its timers at full rate.
            '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
            '--disable-backgrounding-occluded-windows',
            '--user-data-dir=' + self.profile, '--window-size=%d,%d' % (width, height),
            '--remote-debugging-pipe',
        ]
        if os.geteuid() == 0:
            flags.append('--no-sandbox')  # the sandbox refuses to start as root
        flags.extend(extra_flags)

        def child_fds():
            # Through free numbers first: either end may already be 3 or 4,
            # and dup2 onto itself would keep the close-on-exec flag.
            os.dup2(to_chrome_r, 100)
            os.dup2(from_chrome_w, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)
            os.close(100)
            os.close(101)

        self.proc = subprocess.Popen([CHROMIUM, *flags, 'about:blank'], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     preexec_fn=child_fds, close_fds=False)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.out = to_chrome_w
        self.inp = from_chrome_r
        self.next_id = 0
        self.lock = threading.Lock()
        self.answers = {}
        self.answered = threading.Condition(self.lock)
        self.events = queue.Queue()
        self.closed = False
        self.stderr_tail = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._drain_stderr, daemon=True).start()

    def _drain_stderr(self):
        for line in self.proc.stderr:
            self.stderr_tail = (self.stderr_tail + [line.decode(errors='replace').rstrip()])[-20:]

    def _read(self):
        buf = b''
        while True:
            try:
                chunk = os.read(self.inp, 1 << 20)
            except OSError:
                chunk = b''
            if not chunk:
                break
            buf += chunk
            while b'\0' in buf:
                raw, buf = buf.split(b'\0', 1)
                msg = json.loads(raw)
                if 'id' in msg:
                    with self.lock:
                        self.answers[msg['id']] = msg
                        self.answered.notify_all()
                else:
                    self.events.put(msg)
        with self.lock:
            self.closed = True
            self.answered.notify_all()

    def send(self, method, params=None, session=None, timeout=20):
        """The result of one command; CdpError on an error answer, a closed
        browser or no answer within timeout seconds."""
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        msg = {'id': ident, 'method': method, 'params': params or {}}
        if session is not None:
            msg['sessionId'] = session
        os.write(self.out, json.dumps(msg).encode() + b'\0')
        deadline = time.time() + timeout
        with self.lock:
            while ident not in self.answers:
                left = deadline - time.time()
                if self.closed or left <= 0:
                    why = 'the browser closed' if self.closed else 'no answer in %g s' % timeout
                    raise CdpError('%s: %s; chromium said: %s' % (method, why, ' | '.join(self.stderr_tail)))
                self.answered.wait(left)
            answer = self.answers.pop(ident)
        if 'error' in answer:
            raise CdpError('%s: %s' % (method, answer['error'].get('message')))
        return answer.get('result', {})

    def page(self):
        """A new tab with the runtime, log and network domains on."""
        target = self.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        return Page(self, session)

    def close(self):
        try:
            self.send('Browser.close', timeout=5)
        except CdpError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.out, self.inp):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab. Every console message, exception and request is recorded."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session
        self.console = []     # (level, text)
        self.exceptions = []  # text
        self.requests = []    # URLs
        self.failed = []      # (URL, reason)
        for domain in ('Runtime', 'Log', 'Network', 'Page'):
            self.send(domain + '.enable')

    def send(self, method, params=None, timeout=20):
        result = self.browser.send(method, params, self.session, timeout)
        self.pump()
        return result

    def pump(self):
        """Files the events that came for this tab."""
        others = []
        while True:
            try:
                ev = self.browser.events.get_nowait()
            except queue.Empty:
                break
            if ev.get('sessionId') != self.session:
                others.append(ev)
                continue
            method, params = ev['method'], ev.get('params', {})
            if method == 'Runtime.consoleAPICalled':
                text = ' '.join(str(a.get('value', a.get('description', ''))) for a in params.get('args', []))
                self.console.append((params.get('type'), text))
            elif method == 'Runtime.exceptionThrown':
                d = params.get('exceptionDetails', {})
                self.exceptions.append(d.get('exception', {}).get('description') or d.get('text', ''))
            elif method == 'Log.entryAdded':
                e = params.get('entry', {})
                self.console.append((e.get('level'), e.get('text', '') + ' ' + e.get('url', '')))
            elif method == 'Network.requestWillBeSent':
                self.requests.append(params['request']['url'])
            elif method == 'Network.loadingFailed':
                self.failed.append((params.get('requestId'), params.get('errorText')))
        for ev in others:
            self.browser.events.put(ev)

    def logs(self):
        """Every console message so far, as (level, text)."""
        self.pump()
        return self.console

    def errors(self):
        """Console errors and uncaught exceptions seen so far."""
        self.pump()
        return [t for level, t in self.console if level in ('error', 'assert')] + self.exceptions

    def goto(self, url, timeout=20):
        self.send('Page.navigate', {'url': url}, timeout)

    def eval(self, expression, timeout=20):
        """The value of a JavaScript expression (promises are awaited)."""
        r = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                           'awaitPromise': True}, timeout)
        if 'exceptionDetails' in r:
            d = r['exceptionDetails']
            raise CdpError('%s: %s' % (expression[:60], d.get('exception', {}).get('description', d.get('text'))))
        return r['result'].get('value')

    def wait_for(self, expression, timeout, poll=0.02):
        """Polls expression until it is truthy; its value, or None at the
        timeout (harness.wait_for's, with its patience)."""
        return wait_for(lambda: self.eval(expression), timeout, poll=poll) or None

    def type_char(self, ch):
        """One typed character, as a keyboard gives it: keydown with its text
        (the page sees keydown and keypress), then keyup."""
        self.send('Input.dispatchKeyEvent', {'type': 'keyDown', 'text': ch, 'unmodifiedText': ch, 'key': ch})
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': ch})

    def press(self, key, code, windows_code, text=None):
        """A named key (Enter, Escape, ...), with text when it types one."""
        down = {'type': 'rawKeyDown' if text is None else 'keyDown', 'key': key, 'code': code,
                'windowsVirtualKeyCode': windows_code}
        if text is not None:
            down['text'] = text
        self.send('Input.dispatchKeyEvent', down)
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': key, 'code': code,
                                             'windowsVirtualKeyCode': windows_code})

    def emulate_phone(self, width, height, ratio=3):
        """A phone's screen of width x height CSS pixels at ratio device
        pixels each, held upright or sideways as its shape says, with touch."""
        landscape = width > height
        self.send('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': True,
            'screenWidth': width, 'screenHeight': height,
            'screenOrientation': {'type': 'landscapePrimary' if landscape else 'portraitPrimary',
                                  'angle': 90 if landscape else 0}})
        self.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})

    def touch(self, kind, points):
        """One touch event: kind is touchStart, touchMove, touchEnd or
        touchCancel; points the fingers down, as (id, x, y), in CSS pixels."""
        self.send('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': [
            {'id': i, 'x': x, 'y': y, 'radiusX': 1, 'radiusY': 1, 'force': 1} for i, x, y in points]})

    def swipe(self, path, pause=0.0):
        """One finger down at path[0], moved through the other (x, y) points,
        lifted; pause seconds after each move."""
        self.touch('touchStart', [(0, *path[0])])
        for x, y in path[1:]:
            self.touch('touchMove', [(0, x, y)])
            if pause:
                time.sleep(pause)
        self.touch('touchEnd', [])

    def set_offline(self, offline):
        """The tab's network off (every request fails) or on again."""
        self.send('Network.emulateNetworkConditions', {'offline': offline, 'latency': 0,
                                                       'downloadThroughput': -1, 'uploadThroughput': -1})

    def screenshot(self, path):
        data = self.send('Page.captureScreenshot', {'format': 'png'})['data']
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))
