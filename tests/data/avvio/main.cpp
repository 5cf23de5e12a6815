/*
 * Prints one fixed line to stdout and exits with status zero.
 */
#include <cstdio>

int main() {
    std::puts("PARTITO");
    return 0;
}
