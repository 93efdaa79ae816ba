#include "port/entry/entry.h"
#include "port/os/address_space.h"

int main(int argc, char** argv) {
    // Console addresses and host pointers are told apart by their size; refuse to run where that fails.
    Port::RequireHostAddressLayout();
    return Port::RunGame(argc, argv);
}
