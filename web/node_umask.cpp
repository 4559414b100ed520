// node_umask.cpp -- mazesim for node: the file mode mask is the node process's own, as a native program's is
//
// Emscripten's file layer starts with a mask of 0777, so a file that mazesim
// creates with the permissions "a fresh file would get" would get none. Before
// main runs, the mask is set to the one node itself was started with.
#include <emscripten.h>
#include <sys/stat.h>

namespace {

EM_JS(int, nodeUmask, (), { return process.umask(); });

const bool g_maskSet = [] {
    umask(static_cast<mode_t>(nodeUmask()));
    return true;
}();

}  // namespace
