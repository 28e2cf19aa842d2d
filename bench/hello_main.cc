// The start-up and memory anchor of the performance measurement: a C++
// hello-world built with the module's compiler and flags.
#include <iostream>

int main() { std::cout << "Hello, world!" << std::endl; }
