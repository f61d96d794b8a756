// Another program for the clipboard tests: takes the system clipboard with the text of its argument
// (or, without one, with no text at all) and serves it until its standard input closes.
#include <SDL.h>

#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 2;
    if (SDL_SetClipboardText(argc > 1 ? argv[1] : "") != 0)
        return 3;
    for (;;) {
        // SDL answers the other programs' requests for the text while it handles events.
        SDL_Event event;
        (void)SDL_WaitEventTimeout(&event, 20);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
    }
    SDL_Quit();
    return 0;
}
