#pragma once
// The plug-ins' own setup dialogs answer setup with 0 whether the user pressed
// OK or Cancel, and Cancel leaves the block as it was. To tell the two apart,
// the preview host watches the dialog while the setup runs: the first dialog
// window made on this thread, and the last OK or Cancel command it was sent.

class DialogWatch {
public:
    enum class Outcome { NotShown, Confirmed, Cancelled };

    // Watches from now until it is destroyed; one at a time.
    DialogWatch();
    ~DialogWatch();
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    // How the dialog ended: a dialog that closed without OK counts as cancelled.
    Outcome outcome() const;
};
