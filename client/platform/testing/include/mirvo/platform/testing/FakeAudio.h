#pragma once

#include <set>
#include <string>
#include <vector>

#include "mirvo/platform/Audio.h"

namespace mirvo::testing {

// An audio channel that records what it is asked to play, in order.
class FakeAudioChannel : public AudioChannel {
  public:
    bool Load(const std::string& name, const std::string& path, std::string* error) override {
        if (missing.count(name)) {
            if (error) *error = "no file " + path;
            return false;
        }
        loaded.insert(name);
        return true;
    }
    void PlayOneShot(const std::string& name) override {
        if (loaded.count(name)) played.push_back(name);
    }
    void Stop() override { ++stops; }

    std::set<std::string> missing;  // clips whose loading fails
    std::set<std::string> loaded;
    std::vector<std::string> played;
    int stops = 0;
};

}  // namespace mirvo::testing
