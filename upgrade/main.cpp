// Fennick: writes the firmware it carries into one access point, carrying the access
// point's configuration over. One instance runs per user; a second start brings the first
// one's window forward and ends.
#include "upgrade/program.h"

int main(int argc, char** argv) { return fennick::programMain(argc, argv); }
