// The extract's two help pages, with a key press between them.
#pragma once

namespace kvextrct {

void ShowExtractHelp();

}  // namespace kvextrct
