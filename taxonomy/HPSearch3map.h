// The search window's map: the point file of a map profile shown in the map program's
// window in its plug-in build, reached only through MapPluginHook.
#pragma once
#include <memory>
#include <string>

// The map data folder of the plug-in: setting 93 (MAP.Datapath); its default "MAP\" (or
// "MAP/") stands for the MAP folder of the start folder, any other value is used as it is.
std::string PluginMapDataFolder(const std::string &setting, const std::string &startFolder);

// The search window's side of its map window.
class SearchMapLink {
 public:
  SearchMapLink() = default;
  SearchMapLink(const SearchMapLink &) = delete;
  SearchMapLink &operator=(const SearchMapLink &) = delete;

  // Shows the point file: a new map window when none is open (sized by settings 132 and
  // 133 for the screen), else the open one with its earlier points emptied. False when
  // the map could not start; the search window then goes on without map.
  bool ShowPoints(const std::string &pointFile, void *owner, int screenWidth, int screenHeight);
  // A map window exists and has not closed.
  bool IsOpen() const { return window_ && closed_ && !*closed_; }
  void *Window() const { return IsOpen() ? window_ : nullptr; }

 private:
  // Shared with the map window's close callback, which holds it weakly: a search window
  // that goes first leaves the callback nothing to set.
  std::shared_ptr<bool> closed_;
  void *window_ = nullptr;
};
