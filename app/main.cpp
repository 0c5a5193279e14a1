// The process entry: the whole life of the program, its result the exit status.
#include "App.h"

int main() {
    RuntimeInit({"Quoravellian", "quoravellian", "File開く"});
    _initialize();
    _Main();
    _finalize();
    return RuntimeExit();
}
