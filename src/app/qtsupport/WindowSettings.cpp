/*
 * Reads and writes the window's settings through one lazily loaded IniFile held in file_. Readers
 * go through File(), which loads the file on first use. Writers go through FileToChange(), set
 * their values and then call Save(), which writes the whole file. Window values go in the "TForm1"
 * section and recent archives in "Recent" under File1 to File8.
 */
#include "WindowSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "QtPaths.h"
#include "QtText.h"
#include "imaging/Brightness.h"
#include "settings/StoredNumber.h"

namespace morvek::app {

namespace {

constexpr const char* kFormSection = "TForm1";
// Keys of their own, so that nothing of the window's section changes.
constexpr const char* kRecentSection = "Recent";

// Gives nothing when the key is missing or its text is not a whole number, such as "12px", so a
// damaged value is ignored rather than read as 0.
std::optional<int> StoredInt(const IniFile& file, const char* key)
{
    const std::optional<std::string> text = file.Value(kFormSection, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = ToQtText(*text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::string FlagText(bool on)
{
    return on ? "1" : "0";
}

std::string RecentKey(int position)
{
    // Positions count from 1, and File1 is the newest.
    return "File" + std::to_string(position);
}

}  // namespace

void WindowSettings::Reload()
{
    file_ = IniFile::Load(SettingsFilePath());
}

const IniFile& WindowSettings::File() const
{
    // The file loads on first use even through a const method, which is why file_ is mutable.
    if (!file_)
        file_ = IniFile::Load(SettingsFilePath());
    return *file_;
}

IniFile& WindowSettings::FileToChange()
{
    // Loading first means file_ holds a value before it is dereferenced, so a change keeps the
    // rest of the stored file.
    File();
    return *file_;
}

void WindowSettings::Save()
{
    const std::string path = SettingsFilePath();
    std::error_code ignored;
    // The settings folder may not exist yet; a failure to create it is ignored here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    File().Save(path);
}

StoredFormState WindowSettings::StoredState() const
{
    const IniFile& file = File();
    StoredFormState state;
    const std::optional<int> left = StoredInt(file, "Left"), top = StoredInt(file, "Top");
    const std::optional<int> width = StoredInt(file, "Width"), height = StoredInt(file, "Height");
    // A position needs both coordinates. A size needs both sides positive, so a stored width of 0
    // leaves the size empty.
    if (left && top)
        state.position = QPoint(*left, *top);
    if (width && height && *width > 0 && *height > 0)
        state.size = QSize(*width, *height);
    // Only exactly 1 means maximized; a missing value or any other value means normal.
    state.maximized = StoredInt(file, "Maximized").value_or(0) == 1;
    state.openDialogFileName = file.Value(kFormSection, "OpenDialog1.FileName");
    if (const std::optional<int> listHeight = StoredInt(file, "Panel3.Height"); listHeight && *listHeight > 0)
        state.listHeight = listHeight;
    if (const std::optional<int> checked = StoredInt(file, "CheckBox1.Checked"))
        state.scaleImageTwice = *checked != 0;
    if (const std::optional<int> checked = StoredInt(file, "CheckBox2.Checked"))
        state.showMipmaps = *checked != 0;
    return state;
}

std::optional<float> WindowSettings::Brightness() const
{
    // NaN, infinities and magnitudes beyond float's range, such as 1e40, are rejected before the
    // factor is clamped, so no such value reaches the window.
    if (const std::optional<std::string> stored = File().Value(kFormSection, "Brightness1"))
        if (const std::optional<double> factor = ParseStoredNumber(*stored))
            if (std::isfinite(*factor) && std::fabs(*factor) <= std::numeric_limits<float>::max())
                return ClampedFactor(*factor);
    return std::nullopt;
}

std::vector<std::string> WindowSettings::RecentArchives() const
{
    std::vector<std::string> paths;
    // Empty or missing keys are skipped, so gaps in the stored list close up.
    for (int i = 1; i <= kRecentArchives; ++i)
        if (const std::optional<std::string> path = File().Value(kRecentSection, RecentKey(i)))
            if (!path->empty())
                paths.push_back(*path);
    return paths;
}

void WindowSettings::SaveFormState(const FormState& state)
{
    IniFile& file = FileToChange();
    file.SetValue(kFormSection, "Left", std::to_string(state.placement.x()));
    file.SetValue(kFormSection, "Top", std::to_string(state.placement.y()));
    file.SetValue(kFormSection, "Width", std::to_string(state.placement.width()));
    file.SetValue(kFormSection, "Height", std::to_string(state.placement.height()));
    file.SetValue(kFormSection, "Maximized", FlagText(state.maximized));
    file.SetValue(kFormSection, "OpenDialog1.FileName", state.openDialogFileName);
    file.SetValue(kFormSection, "Panel3.Height", std::to_string(state.listHeight));
    file.SetValue(kFormSection, "CheckBox1.Checked", FlagText(state.scaleImageTwice));
    file.SetValue(kFormSection, "CheckBox2.Checked", FlagText(state.showMipmaps));
    // An existing factor is left as its own text; only a missing one gets the default.
    if (!file.Value(kFormSection, "Brightness1"))
        file.SetValue(kFormSection, "Brightness1", "1");
    Save();
}

void WindowSettings::SaveBrightness(float factor)
{
    FileToChange().SetValue(kFormSection, "Brightness1", FormatStoredNumber(factor));
    Save();
}

void WindowSettings::RememberRecent(const std::string& path)
{
    std::error_code ignored;
    // Paths are compared as absolute text, so a relative and an absolute name of the same file
    // count as one.
    const std::string absolute = std::filesystem::absolute(path, ignored).string();
    std::vector<std::string> paths = RecentArchives();
    // Opened again first of all: the file stays as it is.
    if (!paths.empty() && paths.front() == absolute)
        return;
    // Example: stored a, b, c with b opened again gives b, a, c. A ninth distinct path drops the
    // oldest through the resize.
    paths.erase(std::remove(paths.begin(), paths.end(), absolute), paths.end());
    paths.insert(paths.begin(), absolute);
    paths.resize(std::min<std::size_t>(paths.size(), kRecentArchives));
    IniFile& file = FileToChange();
    // Every key is written, empty past the list's end, so the stored list matches paths exactly.
    for (int i = 1; i <= kRecentArchives; ++i)
        file.SetValue(kRecentSection, RecentKey(i),
                      static_cast<std::size_t>(i) <= paths.size() ? paths[static_cast<std::size_t>(i - 1)] : "");
    Save();
}

std::optional<std::string> WindowSettings::OwnValue(const std::string& section, const std::string& key) const
{
    return File().Value(section, key);
}

// The change reaches the disk at once, as the whole file.
void WindowSettings::SaveOwnValue(const std::string& section, const std::string& key, const std::string& value)
{
    FileToChange().SetValue(section, key, value);
    Save();
}

}  // namespace morvek::app
