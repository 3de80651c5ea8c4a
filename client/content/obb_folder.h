#pragma once
// Where the expansion file lives. On a phone the native SDK bridge reports the folder; on the
// desktop it is a configured folder or none. The platform layer will replace this stand-in.

#include <optional>
#include <string>

namespace corva {

class ObbFolder {
  public:
    // The folder without a trailing "/", or nothing when there is no expansion folder.
    static const std::optional<std::string>& Get() { return sFolder; }
    static void Set(std::optional<std::string> folder);
    static void Reset() { sFolder.reset(); }

  private:
    static inline std::optional<std::string> sFolder;
};

}  // namespace corva
