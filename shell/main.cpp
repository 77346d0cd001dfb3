// vorn-launcher: the launcher core's start-up, then the window shell on the main thread.
#include "shell/launcher_main.h"

int main(int argc, char** argv) { vorn::run_launcher(argc, argv); }
