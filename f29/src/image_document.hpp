#pragma once
// A PDF of images read by OCR into the document a text PDF gives, each
// declaration with what is left to verify against the image.

#include "f29/declaration.hpp"
#include "f29/scan_reading.hpp"

#include <string>

namespace dalmiro::f29 {

// What OCR leaves to verify of one declaration: its lines not read with
// certainty, the relations of the form's arithmetic that do not hold, the
// codes and amounts no line holds, the identity.
ImageReading image_reading_of(const Declaration& declaration, const DeclarationReadings& readings);

// read_scanned_document, each declaration given its ImageReading; a first
// page whose image is no F29's fails the document as not_form_image.
Document read_image_document(const std::string& path, const ReadOptions& options);

}  // namespace dalmiro::f29
