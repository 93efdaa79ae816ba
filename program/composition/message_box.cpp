#include "lumo/utils/MessageBox.h"
#include "lumo/utils/SessionBus.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

// The program's message boxes, one process each (Lumo::MessageBox::SetBoxProgram): a fresh image with a display
// connection of its own, so that the program's window keeps its connection to itself and the program can take a quit
// request while a box is up.

namespace {

constexpr int kUsageStatus = 64;

bool Is(const char* arg, const char* kind) {
    return std::strcmp(arg, kind) == 0;
}

} // namespace

int main(int argc, char** argv) {
    namespace Box = Lumo::MessageBox;
    const bool choice = argc == 6 && Is(argv[1], Box::kChoiceKind);
    const bool plain = argc == 4 && (Is(argv[1], Box::kErrorKind) || Is(argv[1], Box::kInformationKind));
    if (!choice && !plain) {
        std::fprintf(stderr,
                     "Usage: %s error|information TITLE TEXT\n"
                     "       %s choice TITLE TEXT ESCAPE-BUTTON RETURN-BUTTON\n"
                     "Shows one of Quenlow's message boxes; a choice ends with status 1 + the button chosen.\n",
                     argv[0], argv[0]);
        return kUsageStatus;
    }
    {
        Lumo::NoSessionBusAutolaunch noBusAutolaunch;
        // With video started SDL draws the box itself; without, it may hand it to a helper program that is not
        // installed and report success.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    int status = 0;
    if (choice) {
        status = Box::ChoiceStatus(Box::ShowWarningChoiceHere(argv[2], argv[3], argv[4], argv[5]));
    } else if (Is(argv[1], Box::kErrorKind)) {
        Box::ShowErrorHere(argv[2], argv[3]);
    } else {
        Box::ShowInformationHere(argv[2], argv[3]);
    }
    SDL_Quit();
    return status;
}
