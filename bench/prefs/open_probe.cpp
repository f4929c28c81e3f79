// prefs_open_probe PATH [write]: opens PATH as the program reads its settings (open,
// selectGroup, two readInt, close; with "write", a writeInt before the close, which then saves)
// and prints the process's peak resident size before and after, in kB, and the sum read, as
// "BEFORE AFTER SUM". A process of its own, so that nothing else has touched its memory.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "prefs/preference_file.h"

namespace {

long peakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool write = argc == 3 && std::strcmp(argv[2], "write") == 0;
    if (argc != 2 && !write) {
        std::fprintf(stderr, "usage: prefs_open_probe PATH [write]\n");
        return 2;
    }
    const long before = peakKb();
    glyphgrid::PreferenceFile prefs;
    const bool opened = prefs.open(argv[1]);
    prefs.selectGroup("general");
    const int sum = prefs.readInt("encoding", 0) + prefs.readInt("hexnum", 0);
    if (write) {
        prefs.writeInt("encoding", 1);
    }
    prefs.close();
    std::printf("%ld %ld %d\n", before, peakKb(), opened ? sum : -1);
    return 0;
}
