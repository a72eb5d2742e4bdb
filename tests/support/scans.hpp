#pragma once
// Scans made from PDFs for tests and benchmarks, as an office scanner makes
// them: each page rendered in grey by MuPDF, turned a little, speckled, and
// saved as a PDF whose pages each draw one image.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dalmiro::testing {

// A grey image: one byte per pixel, rows top down, 0 black, 255 paper.
struct GreyImage {
    int width = 0, height = 0;
    double dpi = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]; }
};

// How a page goes through the scanner.
struct ScanSettings {
    double dpi = 300;
    double turn_degrees = 0;  // clockwise
    // Specks per million pixels: dark dots of one or two pixels on the
    // paper, and as many pale ones on the ink.
    double specks_per_million = 0;
    std::uint32_t seed = 1;  // of the specks
};

// Every page of the PDF at `source` as the scanner sees it.
std::vector<GreyImage> scan_pages(const std::filesystem::path& source, const ScanSettings& settings);

// An image-only PDF: one page per image, its size the image's at its dpi.
void save_image_pdf(const std::vector<GreyImage>& pages, const std::filesystem::path& target);

// scan_pages then save_image_pdf.
void save_scan(const std::filesystem::path& source, const std::filesystem::path& target, const ScanSettings& settings);

// A page of paper with nothing on it but faint noise.
GreyImage blank_page(double dpi, std::uint32_t seed = 1);

// A page like a photograph: smooth light and dark areas, edges, grain.
GreyImage photo_page(double dpi, std::uint32_t seed = 1);

// The folder of the language data in the build tree (absolute: on Windows the
// configured path has no drive).
const std::filesystem::path& tessdata_dir();

}  // namespace dalmiro::testing
