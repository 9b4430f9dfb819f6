// The font dialog as the window's font setting can keep it: "size.face"
// keeps a face and a size, so the dialog offers only those two (no style
// such as bold or italic, no underline or strike-out), and what the user
// picks is what the next start shows.
#pragma once

class QFontDialog;

namespace tempul {

// Hides the dialog's style column and its effects; the face, the size, the
// sample and the writing system stay. The dialog must be Qt's own (not the
// desktop's): QFontDialog::DontUseNativeDialog.
void OfferOnlyFaceAndSize(QFontDialog& dialog);

}  // namespace tempul
