// Writes the example year (January to December 2023) into a folder; examples/
// in the repository holds its output.
//
// Usage: make_examples <folder>

#include "support/example_declarations.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "uso: make_examples <carpeta>\n";
        return 2;
    }
    try {
        dalmiro::testing::write_example_declarations(argv[1], 2023, 12);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
