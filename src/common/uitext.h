#pragma once
#include <QString>

// The texts that code without a catalogue of its own shows (the confirmation's caption and buttons,
// the list's and the search's texts) pass through the catalogue like every other text. The owner of
// the program's catalogue (the main window) puts it in force here for its lifetime, so that common
// code needs no area of its own.
class UiTextSource {
public:
    // `english` translated, or as it stands.
    virtual QString uiText(const QString &english) const = 0;

protected:
    ~UiTextSource() = default;
};

// Puts `source` in force (nullptr: texts are shown as written) and returns the one it replaces.
// Called on the user-interface thread while no worker shows texts; `source` must stay alive while it
// is in force.
const UiTextSource *setUiTextSource(const UiTextSource *source);
// `english` translated by the source in force, or as it stands.
QString uiText(const QString &english);

// Puts a source in force for the life of this object, then the one before it again.
class UiTextSourceInForce {
public:
    explicit UiTextSourceInForce(const UiTextSource *source)
        : m_source(source)
        , m_previous(setUiTextSource(source))
    {
    }
    ~UiTextSourceInForce();
    UiTextSourceInForce(const UiTextSourceInForce &) = delete;
    UiTextSourceInForce &operator=(const UiTextSourceInForce &) = delete;

private:
    const UiTextSource *m_source;
    const UiTextSource *m_previous;
};
