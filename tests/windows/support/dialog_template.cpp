/*
 * Turns the raw bytes of a dialog resource into plain fields. A cursor moves once through the
 * template, and each read advances it, so every field must be taken in stored order even when its
 * value is dropped. The header decides between the classic and the extended layout, and that
 * choice then steers the order of the style words and the width of the ids. No read is checked
 * against the resource's size, so the template has to be well formed.
 */
#include "dialog_template.h"

#include <cstring>

namespace {

// Walks the words of a template; every string is a NUL-terminated UTF-16 run
// or 0xFFFF followed by an ordinal.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* start) : start_(start), at_(start) {}

    std::uint16_t Word() { return Take<std::uint16_t>(); }
    std::uint32_t DoubleWord() { return Take<std::uint32_t>(); }
    short Short() { return Take<short>(); }
    std::uint8_t Byte() { return Take<std::uint8_t>(); }

    // Units from 0x80 up become '?', so a comparison with expected text is exact for ASCII only.
    std::string Text() {
        std::string text;
        for (std::uint16_t c = Word(); c != 0; c = Word()) text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }
    // A string or an ordinal; ordinals read as "#n".
    std::string TextOrOrdinal() {
        // Peeking leaves the first word unread, because in the string case it is already the first
        // character, or the terminator of an empty string.
        const std::uint16_t first = Peek();
        if (first == 0xFFFF) {
            Word();
            return "#" + std::to_string(Word());
        }
        return Text();
    }
    // Padding counts from the start of the template, not from the memory address: offset 50 moves
    // to 52, and 52 stays.
    void AlignToDoubleWord() {
        while ((at_ - start_) % 4 != 0) ++at_;
    }
    void Skip(std::size_t bytes) { at_ += bytes; }

private:
    template <typename T>
    T Take() {
        // Copied bytewise because a 32-bit field may sit at an offset that is only word-aligned.
        T value;
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::uint16_t Peek() const {
        std::uint16_t value;
        std::memcpy(&value, at_, sizeof value);
        return value;
    }
    const BYTE* start_;
    const BYTE* at_;
};

std::string PredefinedClass(const std::string& name) {
    if (name == "#128") return "Button";
    if (name == "#129") return "Edit";
    if (name == "#130") return "Static";
    if (name == "#131") return "ListBox";
    if (name == "#132") return "ScrollBar";
    if (name == "#133") return "ComboBox";
    return name;
}

}  // namespace

DialogTemplate ReadDialogTemplate(HMODULE module, const char* name) {
    DialogTemplate dialog;
    HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (resource == nullptr) return dialog;
    const auto* start = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    if (start == nullptr) return dialog;
    dialog.found = true;

    TemplateReader reader(start);
    std::uint16_t count = 0;
    const std::uint16_t version = reader.Word();
    // The second word is read only when the first is 1, so one or two words are consumed by now.
    dialog.extended = version == 1 && reader.Word() == 0xFFFF;
    if (dialog.extended) {
        reader.DoubleWord();  // help id
        dialog.exStyle = reader.DoubleWord();
        dialog.style = reader.DoubleWord();
    } else {
        // The words tested above belong to the classic style field, so reading restarts at the
        // first byte.
        reader = TemplateReader(start);
        dialog.style = reader.DoubleWord();
        dialog.exStyle = reader.DoubleWord();
    }
    count = reader.Word();
    dialog.x = reader.Short();
    dialog.y = reader.Short();
    dialog.cx = reader.Short();
    dialog.cy = reader.Short();
    dialog.menu = reader.TextOrOrdinal();
    dialog.windowClass = reader.TextOrOrdinal();
    dialog.caption = reader.Text();
    if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
        dialog.pointSize = reader.Word();
        // One word and two bytes make the 4 skipped here.
        if (dialog.extended) reader.Skip(4);  // weight, italic, character set
        dialog.font = reader.Text();
    }

    for (std::uint16_t i = 0; i < count; ++i) {
        reader.AlignToDoubleWord();
        DialogItemTemplate item;
        if (dialog.extended) {
            reader.DoubleWord();  // help id
            item.exStyle = reader.DoubleWord();
            item.style = reader.DoubleWord();
        } else {
            item.style = reader.DoubleWord();
            item.exStyle = reader.DoubleWord();
        }
        item.x = reader.Short();
        item.y = reader.Short();
        item.cx = reader.Short();
        item.cy = reader.Short();
        // Classic ids are 16 bits wide and sign-extended: 0xFFFF gives -1, as 0xFFFFFFFF does in
        // the extended form.
        item.id = dialog.extended ? static_cast<int>(reader.DoubleWord()) : static_cast<short>(reader.Word());
        item.className = PredefinedClass(reader.TextOrOrdinal());
        item.text = reader.TextOrOrdinal();
        // The length word is read before Skip moves the cursor, so a length of 0 leaves it just
        // behind that word.
        reader.Skip(reader.Word());  // creation data
        dialog.items.push_back(item);
    }
    return dialog;
}
