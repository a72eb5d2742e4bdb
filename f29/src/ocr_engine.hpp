#pragma once
// Tesseract, as the scan reader uses it: one engine per reading thread, the
// page's image set once, then one rectangle per cell, each read as what it
// may hold.

#include "leptonica_support.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace dalmiro::f29 {

// The language data cannot be loaded from the folder given.
struct OcrUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a rectangle may hold, which sets the characters Tesseract may answer.
enum class OcrMode {
    text,  // any text of the form, in Spanish
    code,  // a line's code: digits
    amount,  // an amount or a rate: digits, dots, a comma, a minus sign
    identity,  // a folio, a RUT or a period: digits, dots, a hyphen, K
    sign,  // the payment block's "+", "-" or "="
};

// How the text of a rectangle is laid out.
enum class OcrLayout {
    line,  // one line: most cells
    block,  // lines of one block: a cell of several lines
    sparse,  // lines wherever they stand: the text around the tables
};

// Positions in image pixels.
struct OcrSymbol {
    std::string text;  // UTF-8
    int x0 = 0, x1 = 0;
    float confidence = 0;  // 0 to 100
};

struct OcrWord {
    std::vector<OcrSymbol> symbols;
    float confidence = 0;
};

struct OcrLine {
    std::vector<OcrWord> words;
    int top = 0, bottom = 0;
};

struct OcrText {
    std::vector<OcrLine> lines;
    // The text: words joined by one space, lines by "\n".
    std::string joined() const;
    // The lowest confidence of its symbols; 0 when nothing was read.
    float confidence() const;
};

class OcrEngine {
public:
    // Loads spa.traineddata from `tessdata_dir` (UTF-8). Throws
    // OcrUnavailable when it cannot.
    explicit OcrEngine(const std::string& tessdata_dir);
    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    const std::string& tessdata_dir() const { return tessdata_dir_; }

    // The image the rectangles below are read from (8 bpp grey, copied), at
    // `dpi` pixels per inch.
    void set_page(PIX* grey, double dpi);
    // The text in a rectangle of the page.
    OcrText read(int x, int y, int w, int h, OcrMode mode, OcrLayout layout);
    // The same rectangle read again on its own, enlarged `factor` times with
    // paper around it (a second look at a cell whose first reading does not
    // fit its ink); positions in the page's pixels. The page stays set.
    OcrText read_enlarged(int x, int y, int w, int h, float factor, OcrMode mode, OcrLayout layout);

private:
    OcrText recognize(OcrMode mode, OcrLayout layout);

    std::string tessdata_dir_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    PIX* page_ = nullptr;  // the caller's
    double dpi_ = 0;
};

// The calling thread's engine for `tessdata_dir`, made on first use and kept
// until the thread ends (loading the model costs more than reading a page's
// cells).
OcrEngine& thread_ocr_engine(const std::string& tessdata_dir);

}  // namespace dalmiro::f29
