#pragma once

#include <functional>
#include <string>

class QWidget;

// What the dialogs need from the window that opens them. A dialog asks for an outcome here and
// never touches that window's widgets. Every text is Windows-1251 bytes.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The window every dialog stays above, and most of them centre on.
    virtual QWidget* HostWindow() = 0;
    // A dialog has closed on a way that leads back: the window takes input again.
    virtual void DialogClosed() = 0;

    // Adds the pair lower-cased. Returns false when the phrase is already in the base; the
    // question whether to replace it has then been opened instead.
    virtual bool AddPhrase(const std::string& phrase, const std::string& reply) = 0;
    // Writes the pair, as typed, into the row that holds the phrase.
    virtual void ReplacePhrase(const std::string& phrase, const std::string& reply) = 0;
    // The replace question was declined: the add dialog comes back with its texts.
    virtual void ReturnToAddDialog() = 0;
    // Writes the pair, lower-cased, into the grid's current row.
    virtual void ChangeCurrentPhrase(const std::string& phrase, const std::string& reply) = 0;
    virtual void DeleteCurrentPhrase() = 0;

    // False when the save failed: the host has then shown why, and the program goes on.
    virtual bool SavePhraseBase() = 0;
    // Runs `then` once the operator has been told what the last save had to say (files kept
    // aside): at once when there was nothing, else when that box is closed, which it does by
    // itself after a while, so that an end of the program never waits for good.
    virtual void WhenSaveTold(std::function<void()> then) = 0;
};
