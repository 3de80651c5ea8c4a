#pragma once
// Where the expansion file lives. The native SDK bridge is the one source: the start-up
// installs it at launch (on the desktop it answers a folder from the settings, by default
// the shipped content folder). Without a source there is no expansion-file folder.

#include <functional>
#include <optional>
#include <string>

namespace corva {

class ObbFolder {
  public:
    using Source = std::function<std::optional<std::string>()>;

    // The folder without a trailing "/", or nothing when there is no expansion folder.
    static std::optional<std::string> Get();
    static void SetSource(Source source) { sSource = std::move(source); }
    static void Reset() { sSource = nullptr; }

  private:
    static inline Source sSource;
};

}  // namespace corva
