#pragma once
// What the program sets up right after the QApplication exists, before the
// window: number formatting, the font substitutes, the forced appearance and
// Qt's own texts in Spanish.

class QApplication;

namespace dalmiro::window {

// LC_NUMERIC back to "C" (Qt takes the whole locale from the environment);
// "Helvetica" mapped to a look-alike where the system lacks it; and, only when
// DALMIRO_FORCE_APPEARANCE is "dark" or "light", the Fusion style with a
// palette of that appearance (used to take screenshots of both); and Qt's
// Spanish translation, so the buttons of its dialogs speak Spanish.
void prepare_application(QApplication& application);

}  // namespace dalmiro::window
