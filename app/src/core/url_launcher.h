// Opens web addresses in the user's browser (the desktop's handler for https links). Only http and https leave
// the program: an address from the service could otherwise name a local file or another program's scheme.
#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

namespace lu {

class UrlLauncher : public QObject
{
    Q_OBJECT
public:
    static UrlLauncher &instance();

    static bool isWebAddress(const QUrl &url);

    // False when the address is refused or the desktop could not hand it to a browser.
    bool open(const QUrl &url);

    // Tests see the addresses instead of a browser; an empty function restores the desktop's handler.
    using Opener = std::function<bool(const QUrl &)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

private:
    explicit UrlLauncher(QObject *parent) : QObject(parent) {}

    Opener m_opener;
};

} // namespace lu
