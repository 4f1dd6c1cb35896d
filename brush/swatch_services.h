// What the swatch manager uses of the shell: the profile's palette file and
// folder (palFile, palPath, read and written), the per-user and program
// folders (presetPath, appPath), and the open and save dialogs for colour
// palettes. The shell installs its implementation; tests install a
// MemorySwatchServices with platform::Scoped.
#pragma once

#include <memory>
#include <string>

namespace Swatch {

class ISwatchServices {
public:
    using Interface = ISwatchServices;
    virtual ~ISwatchServices() = default;

    virtual std::string palFile() = 0;
    virtual void setPalFile(const std::string& path) = 0;
    virtual std::string palPath() = 0;
    virtual void setPalPath(const std::string& dir) = 0;
    virtual std::string presetPath() = 0;
    virtual std::string appPath() = 0;

    // The dialogs start in the folder and with the file name of initial;
    // false when cancelled.
    virtual bool openPaletteDialog(const std::string& initial, std::string& path) = 0;
    virtual bool savePaletteDialog(const std::string& initial, std::string& path) = 0;
};

// Plain values; the dialogs answer dialogAnswer (cancelled when empty) and
// remember the initial path they were given.
class MemorySwatchServices : public ISwatchServices {
public:
    std::string palFile() override { return file; }
    void setPalFile(const std::string& p) override { file = p; }
    std::string palPath() override { return dir; }
    void setPalPath(const std::string& d) override { dir = d; }
    std::string presetPath() override { return preset; }
    std::string appPath() override { return app; }
    bool openPaletteDialog(const std::string& initial, std::string& path) override { return answer(initial, path); }
    bool savePaletteDialog(const std::string& initial, std::string& path) override { return answer(initial, path); }

    std::string file, dir, preset, app;
    std::string dialogAnswer;
    std::string lastDialogInitial;

private:
    bool answer(const std::string& initial, std::string& path)
    {
        lastDialogInitial = initial;
        if (dialogAnswer.empty()) return false;
        path = dialogAnswer;
        return true;
    }
};

ISwatchServices& swatchServices();
// Answers the previous implementation; nullptr restores the default.
std::shared_ptr<ISwatchServices> install(std::shared_ptr<ISwatchServices> impl);

}  // namespace Swatch
