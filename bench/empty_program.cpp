// The yardstick of the trace tool's start-up: a C++ program that does nothing but write a line
// through std::cout, so that it loads the C++ library as any C++ program does.
#include <iostream>

int main() {
    std::cout << "0\n";
}
