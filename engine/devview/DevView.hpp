#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/Ref.hpp"
#include "engine/devview/ViewModel.hpp"
#include "engine/render/SdlWindowHost.hpp"

namespace engine::devview {

// The development view on Dear ImGui, over the game's frame, in one panel docked to an edge of
// the window: the scene hierarchy, the selected object with its components and their registered
// fields (read-only ones greyed, ranges as sliders, colours as pickers, headings and spacing as
// registered, the rest edited as JSON), buttons for exposed commands, the stats, and the errors of
// the last content reload; the gizmos of every object are drawn in the 3D view while the view is
// open. F1 shows and hides it.
class DevView final : public render::DevViewHooks {
public:
    bool Init(SDL_Window* window, SDL_GLContext context, Engine& engine,
              render::RenderSystem& renderSystem, std::string& error) override;
    void Shutdown() override;
    bool ProcessEvent(const SDL_Event& event) override;
    void Toggle() override;
    bool visible() const override { return visible_; }
    void Draw(int drawableWidth, int drawableHeight) override;
    // What the last content reload found; errors open the view on them.
    void ShowContentErrors(const std::string& status,
                           const std::vector<std::string>& errors) override;
    void Open(const std::string& selectName) override;

private:
    void DrawHierarchy();
    void DrawNode(GameObject* object);
    void DrawInspector();
    void DrawComponent(Component* component, int index);
    // True when the user changed the field.
    bool DrawField(Component* component, const FieldInfo& field, void* self);
    void DrawStats();
    void DrawContentErrors();
    void CollectGizmos(render::GpuRenderer& renderer);

    bool ready_ = false;
    bool visible_ = false;
    Engine* engine_ = nullptr;
    render::RenderSystem* renderSystem_ = nullptr;
    Ref<GameObject> selected_;
    // Text being edited per field ("component address/field name"), and the last error.
    std::unordered_map<std::string, std::string> editing_;
    std::string fieldError_;
    DockSide dockSide_ = DockSide::Bottom;
    std::string contentStatus_;
    std::vector<std::string> contentErrors_;
    bool showContentTab_ = false;
};

}  // namespace engine::devview
