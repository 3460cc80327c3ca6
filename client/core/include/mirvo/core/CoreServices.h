#pragma once

#include <string>

#include "mirvo/core/ClientConfig.h"
#include "mirvo/platform/Device.h"
#include "mirvo/platform/Http.h"
#include "mirvo/platform/Log.h"
#include "mirvo/platform/MainLoop.h"
#include "mirvo/platform/SettingsStore.h"

namespace mirvo {

// The platform services and configuration the client core runs on. The referenced objects outlive the
// application object.
struct CoreServices {
    MainLoop& loop;
    SettingsStore& store;
    Device& device;
    HttpClient& http;
    Logger& logger;
    ClientConfig config;
    std::string assetsDir;  // the folder holding config/, lang/, data/
};

}  // namespace mirvo
