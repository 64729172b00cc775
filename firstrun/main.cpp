// Brissa: registers the access point the wireless card should use, once, after the card
// software is installed.
#include "firstrun/program.h"

int main(int argc, char** argv) { return brissa::programMain(argc, argv); }
