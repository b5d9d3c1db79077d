#include "app/ingang.h"

int main(int argc, char** argv) { return torvel::run(argc, argv); }
