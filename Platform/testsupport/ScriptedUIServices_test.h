// For tests: UI services that answer from a script and record what was asked.
// Alerts take the next queued answer (the first button when none is queued);
// panels the next queued paths (cancelled when none is queued).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/UIServices.h"

namespace vex::test {

class ScriptedUIServices : public vex::platform::UIServices {
public:
    std::deque<vex::platform::AlertAnswer> alertAnswers;
    std::deque<std::vector<std::string>> panelAnswers;  // empty entry: cancelled
    std::deque<std::optional<std::string>> colourAnswers;

    std::vector<vex::platform::AlertRequest> alerts;
    std::vector<vex::platform::PanelRequest> panels;
    std::vector<std::string> opened;
    int colourPanelCloses = 0;

    vex::platform::AlertAnswer RunAlert(const vex::platform::AlertRequest& request) override
    {
        alerts.push_back(request);
        return Next(alertAnswers, vex::platform::AlertAnswer{});
    }
    std::vector<std::string> RunOpenPanel(const vex::platform::PanelRequest& request) override
    {
        panels.push_back(request);
        return Next(panelAnswers, std::vector<std::string>{});
    }
    std::optional<std::string> RunSavePanel(const vex::platform::PanelRequest& request) override
    {
        return First(RunOpenPanel(request));
    }
    std::optional<std::string> RunFolderPanel(const vex::platform::PanelRequest& request) override
    {
        return First(RunOpenPanel(request));
    }
    std::optional<std::string> RunColourPanel(const std::string&, vex::platform::WindowHandle) override
    {
        return Next(colourAnswers, std::optional<std::string>{});
    }
    void CloseColourPanel() override { ++colourPanelCloses; }
    bool OpenInWorkspace(const std::string& pathOrAddress) override
    {
        opened.push_back(pathOrAddress);
        return true;
    }

private:
    template <typename T>
    static T Next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
    static std::optional<std::string> First(const std::vector<std::string>& paths)
    {
        if (paths.empty())
            return std::nullopt;
        return paths.front();
    }
};

}  // namespace vex::test
