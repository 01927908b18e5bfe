// Deliberately wrong, never part of a build: a program that links only the core but calls into Qt
// Gui without its header (the declaration below is Qt's own). The test layering_windowlink builds it
// and passes only when linking fails for want of that function: neither the core nor anything it
// links brings a window module.
class QClipboard;
class QGuiApplication {
public:
    static QClipboard *clipboard();
};

int main()
{
    return QGuiApplication::clipboard() != nullptr;
}
