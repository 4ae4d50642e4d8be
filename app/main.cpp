#include <cstdio>

// The bot's windows arrive with the application; until then the program only says so.
int main()
{
    std::puts("Parrox " PARROX_VERSION ": the engine is built; the bot's windows are not built yet.");
    return 0;
}
