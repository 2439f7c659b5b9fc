// Printed documents written as PDF: each recorded page on a letter sheet at the printer's
// resolution, the printable area at its offset.
//
// Invariants: the file appears whole or not at all (written beside it, then renamed); Qt needs an
// application object for fonts, so one on the offscreen platform is made for the writing when the
// program has none.
#pragma once

#include <string>

#include "platform/win/drawing.h"

namespace win::pdf {

bool WritePdf(const PrintedDocumentEntry& document, std::string& error);
// Makes WritePdf the window core's document writer.
void InstallPdfWriter();

}  // namespace win::pdf
