#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace forvale {

// The system's save dialog, opened without blocking the window that asked.
class SavePanel {
public:
    // Where the dialog opens: the user's folder for that kind of file when there is one, else home.
    enum class Place { pictures, documents };
    struct Request {
        QString suggestedName; // a bare file name: any folder part is dropped
        QString typeName; // "PNG image"
        QString suffix; // "png": the only type offered, added when the user leaves it out
        Place place = Place::pictures;
    };
    // The chosen path, or none when the user cancelled.
    using Completion = std::function<void(std::optional<QString> path)>;

    virtual ~SavePanel() = default;
    // Shows the dialog and returns at once; `done` runs on the main thread once it is answered, unless `context`
    // is gone by then.
    virtual void begin(const Request& request, QObject* context, Completion done) = 0;
};

} // namespace forvale
