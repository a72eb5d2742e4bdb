/*
 * Runs Tesseract over rectangles of one grey page image and turns its result iterator into lines,
 * words and symbols placed in page pixels. A caller takes its thread's engine, sets a page, then
 * reads rectangles; both ways of reading end in recognize, which sets the layout and the allowed
 * characters anew for each one. The engine only borrows the page image and cuts enlarged clips
 * from it, so the image must outlive those readings.
 */
#include "ocr_engine.hpp"

#include "text/utf8_path.hpp"
#include "thread_owned.hpp"

#if defined(DALMIRO_HAVE_OPENMP)
#include <omp.h>
#endif
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

namespace dalmiro::f29 {
namespace {

// Tesseract writes its messages to one file for the whole library.
#ifdef _WIN32
constexpr const char* kNullDevice = "nul";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

constexpr const char* kLanguage = "spa";

// An empty list lifts the restriction. It has to be set for text too, because the variable stays
// in the engine from the previous rectangle: after an amount, a text cell would otherwise be
// answered in digits and punctuation only.
const char* whitelist(OcrMode mode) {
    switch (mode) {
        case OcrMode::code: return "0123456789";
        case OcrMode::amount: return "0123456789.,-";
        case OcrMode::identity: return "0123456789.-K";
        case OcrMode::sign: return "+-=";
        case OcrMode::text: break;
    }
    return "";
}

tesseract::PageSegMode page_segmentation(OcrLayout layout) {
    switch (layout) {
        case OcrLayout::block: return tesseract::PSM_SINGLE_BLOCK;
        case OcrLayout::sparse: return tesseract::PSM_SPARSE_TEXT;
        case OcrLayout::line: break;
    }
    return tesseract::PSM_SINGLE_LINE;
}

// Tesseract returns the text as an array made with new[], which the default deleter's plain delete
// must not free.
struct TextDeleter {
    void operator()(char* text) const noexcept { delete[] text; }
};
using OwnedText = std::unique_ptr<char, TextDeleter>;

}  // namespace

std::string OcrText::joined() const {
    std::string out;
    for (const OcrLine& line : lines) {
        if (!out.empty()) out += '\n';
        bool first = true;
        for (const OcrWord& word : line.words) {
            if (!first) out += ' ';
            first = false;
            for (const OcrSymbol& s : word.symbols) out += s.text;
        }
    }
    return out;
}

float OcrText::confidence() const {
    // Taken over symbols, not over the words' own confidences, so one doubtful digit decides: 96,
    // 91 and 40 give 40. The flag keeps an empty reading from passing as 100.
    float lowest = 100;
    bool any = false;
    for (const OcrLine& line : lines)
        for (const OcrWord& word : line.words)
            for (const OcrSymbol& s : word.symbols) {
                lowest = std::min(lowest, s.confidence);
                any = true;
            }
    return any ? lowest : 0;
}

OcrEngine::OcrEngine(const std::string& tessdata_dir)
    : tessdata_dir_(tessdata_dir), api_(std::make_unique<tesseract::TessBaseAPI>()) {
#if defined(DALMIRO_HAVE_OPENMP)
    // Tesseract spreads a cell's recognition over OpenMP's threads, while the
    // run already reads a PDF per core: on this thread, which the engine
    // belongs to, every parallel region runs on the thread itself.
    omp_set_max_active_levels(0);
#endif
    std::error_code ec;
    const std::filesystem::path model = text::path_from_utf8(tessdata_dir) / (std::string(kLanguage) + ".traineddata");
    if (!std::filesystem::is_regular_file(model, ec))
        throw OcrUnavailable("no " + std::string(kLanguage) + ".traineddata in " + tessdata_dir);
    // Tesseract and Leptonica (also when Tesseract calls it) have one switch
    // for their messages each, for the whole library. Leptonica's first: the
    // first variable set makes Tesseract's recognizer, which loads
    // Leptonica's bitmap fonts (they fail, and say so, where Leptonica reads
    // no TIFF, as in the Windows build).
    setMsgSeverity(L_SEVERITY_NONE);
    api_->SetVariable("debug_file", kNullDevice);
    if (api_->Init(tessdata_dir.c_str(), kLanguage, tesseract::OEM_LSTM_ONLY) != 0)
        throw OcrUnavailable("Tesseract cannot load " + std::string(kLanguage) + " from " + tessdata_dir);
    // Scans are dark on light: a second reading of inverted lines only costs.
    api_->SetVariable("tessedit_do_invert", "0");
}

// Defined here because the header only declares TessBaseAPI, and unique_ptr needs the whole type
// to delete it.
OcrEngine::~OcrEngine() = default;

void OcrEngine::set_page(PIX* grey, double dpi) {
    page_ = grey;
    dpi_ = dpi;
    api_->SetImage(grey);
    api_->SetSourceResolution(static_cast<int>(dpi + 0.5));
}

OcrText OcrEngine::read(int x, int y, int w, int h, OcrMode mode, OcrLayout layout) {
    api_->SetRectangle(x, y, w, h);
    return recognize(mode, layout);
}

OcrText OcrEngine::read_enlarged(int x, int y, int w, int h, float factor, OcrMode mode, OcrLayout layout) {
    const BoxHandle clip = made(boxCreate(x, y, w, h));
    const PixHandle part = made(pixClipRectangle(page_, clip.get(), nullptr));
    const PixHandle larger = made(pixScaleGrayLI(part.get(), factor, factor));
    // Half the enlarged shorter side: a 100 by 20 cell at factor 2 becomes 200 by 40, with 20
    // pixels of white (255) added on each side.
    const int padding = static_cast<int>(static_cast<float>(std::min(w, h)) * factor / 2);
    const PixHandle padded = made(pixAddBorder(larger.get(), padding, 255));
    api_->SetImage(padded.get());
    api_->SetSourceResolution(static_cast<int>(dpi_ * factor + 0.5));
    OcrText out = recognize(mode, layout);
    // Tesseract still holds the clip; without this the next read would apply page coordinates to
    // it.
    set_page(page_, dpi_);
    // Takes off the border, then the scale, then adds the clip's corner: with padding 20, factor 2
    // and a clip at x 300, pixel 60 maps to (60 - 20) / 2 + 300 = 320.
    const auto back = [&](int v, int origin) {
        return origin + static_cast<int>(std::lround(static_cast<float>(v - padding) / factor));
    };
    for (OcrLine& line : out.lines) {
        line.top = back(line.top, y);
        line.bottom = back(line.bottom, y);
        for (OcrWord& word : line.words)
            for (OcrSymbol& sym : word.symbols) {
                sym.x0 = back(sym.x0, x);
                sym.x1 = back(sym.x1, x);
            }
    }
    return out;
}

OcrText OcrEngine::recognize(OcrMode mode, OcrLayout layout) {
    OcrText out;
    api_->SetPageSegMode(page_segmentation(layout));
    api_->SetVariable("tessedit_char_whitelist", whitelist(mode));
    // A failed recognition gives no lines, the same as blank paper, so its confidence is 0.
    if (api_->Recognize(nullptr) != 0) return out;
    const std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (!it) return out;
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    using tesseract::RIL_WORD;
    do {
        if (it->Empty(RIL_SYMBOL)) continue;
        // The test for no lines opens one even when the first symbol kept does not begin its line,
        // so back() below has an element to return.
        if (out.lines.empty() || it->IsAtBeginningOf(RIL_TEXTLINE)) {
            OcrLine line;
            int left = 0, right = 0;
            it->BoundingBox(RIL_TEXTLINE, &left, &line.top, &right, &line.bottom);
            out.lines.push_back(std::move(line));
        }
        OcrLine& line = out.lines.back();
        if (line.words.empty() || it->IsAtBeginningOf(RIL_WORD)) {
            OcrWord word;
            word.confidence = it->Confidence(RIL_WORD);
            line.words.push_back(std::move(word));
        }
        const OwnedText text(it->GetUTF8Text(RIL_SYMBOL));
        if (!text) continue;
        OcrSymbol symbol;
        symbol.text = text.get();
        int top = 0, bottom = 0;
        it->BoundingBox(RIL_SYMBOL, &symbol.x0, &top, &symbol.x1, &bottom);
        symbol.confidence = it->Confidence(RIL_SYMBOL);
        line.words.back().symbols.push_back(std::move(symbol));
    } while (it->Next(RIL_SYMBOL));
    return out;
}

OcrEngine& thread_ocr_engine(const std::string& tessdata_dir) {
    std::unique_ptr<OcrEngine>* engine = thread_owned<OcrEngine>();
    if (engine == nullptr) throw std::bad_alloc();
    // A different folder replaces the thread's engine, which ends references handed out before and
    // forgets the page set on it. The new engine is built before the old one goes, so a failed
    // load leaves the old one in place.
    if (!*engine || (*engine)->tessdata_dir() != tessdata_dir) *engine = std::make_unique<OcrEngine>(tessdata_dir);
    return **engine;
}

}  // namespace dalmiro::f29
