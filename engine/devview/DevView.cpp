/*
 * Draws an ImGui panel over the running game for browsing its objects, editing their fields,
 * running their commands and reading frame figures and content errors. Init must succeed before
 * events or drawing have any effect; Shutdown undoes it. The world's gizmos come separately,
 * through a hook that Init places in the render system. The hierarchy sets selected_, which the
 * inspector and the gizmo pass read. Edits go from a widget through DrawField into the live
 * component, and a refused edit leaves its message in fieldError_ for the inspector to show.
 */
#include "engine/devview/DevView.hpp"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine/core/Asset.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/devview/FieldEdit.hpp"
#include "engine/devview/ViewModel.hpp"
#include "engine/render/DebugDraw.hpp"
#include "engine/render/RenderSystem.hpp"

namespace engine::devview {

// The ImGui context must exist before its style or backends are touched. A failed backend undoes
// what was already started, in reverse order, and returns before any member is set, so ready_ is
// not raised and the other methods keep out of ImGui.
bool DevView::Init(SDL_Window* window, SDL_GLContext context, Engine& engine,
                   render::RenderSystem& renderSystem, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working folder
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.94f;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context)) {
        error = "the ImGui SDL backend did not start";
        ImGui::DestroyContext();
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "the ImGui OpenGL backend did not start";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    engine_ = &engine;
    // visible_ is passed rather than false because Open or ShowContentErrors may already have made
    // the view visible before this runs.
    engine_->SetFrameTimingsEnabled(visible_);
    renderSystem_ = &renderSystem;
    // The hook captures this, so the view must stay at the same address until Shutdown clears the
    // hook.
    renderSystem.drawWorldExtras = [this](render::GpuRenderer& r) { CollectGizmos(r); };
    ready_ = true;
    return true;
}

// A second call, or one after a failed Init, returns at once. The hook goes first so that the
// renderer can't call back into a view that is shutting down; the backends then stop before the
// context they live in is destroyed.
void DevView::Shutdown() {
    if (!ready_)
        return;
    if (renderSystem_)
        renderSystem_->drawWorldExtras = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ready_ = false;
    visible_ = false;
    engine_ = nullptr;
    renderSystem_ = nullptr;
}

// ImGui is given every event, even while the view is hidden. True means ImGui wants that kind of
// input, such as a click over the panel or a key typed into a text box. Window events and other
// kinds return false even though ImGui has seen them.
bool DevView::ProcessEvent(const SDL_Event& e) {
    if (!ready_)
        return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

void DevView::Toggle() {
    visible_ = !visible_;
    // The frame's phases are timed only while the view is there to show them.
    if (engine_)
        engine_->SetFrameTimingsEnabled(visible_);
    // CollectGizmos returns early while hidden and starts no collecting pass of its own, so one
    // with nothing drawn in it is run here.
    if (!visible_) {
        Gizmos::BeginCollecting();
        Gizmos::EndCollecting();
    }
}

// Runs from the render system's world drawing, not from Draw. Components only record shapes
// between BeginCollecting and EndCollecting; the renderer receives them afterwards in one loop.
void DevView::CollectGizmos(render::GpuRenderer& renderer) {
    if (!visible_ || !engine_)
        return;
    Gizmos::BeginCollecting();
    // Held in a std::function so that the lambda can call itself. An inactive object ends the walk
    // for its whole subtree, so nothing below it draws gizmos either.
    std::function<void(GameObject*)> visit = [&](GameObject* o) {
        if (!o->activeInHierarchy())
            return;
        for (const auto& c : o->components()) {
            c->OnDrawGizmos();
            if (selected_.get() == o)
                c->OnDrawGizmosSelected();
        }
        for (Transform* child : o->transform()->children())
            visit(child->gameObject());
    };
    for (GameObject* root : engine_->RootObjects())
        visit(root);
    // The selected object's axes.
    if (GameObject* s = selected_.get()) {
        const Transform& t = *s->transform();
        const Vector3 p = t.position();
        Gizmos::color = Color::red();
        Gizmos::DrawLine(p, p + t.right());
        Gizmos::color = Color::green();
        Gizmos::DrawLine(p, p + t.up());
        Gizmos::color = Color::blue();
        Gizmos::DrawLine(p, p + t.forward());
    }
    Gizmos::EndCollecting();
    for (const GizmoShape& shape : Gizmos::Shapes())
        renderer.DrawGizmo(shape);
}

void DevView::Draw(int drawableWidth, int drawableHeight) {
    if (!ready_ || !visible_ || !engine_)
        return;
    // Both backends must start their frame before ImGui::NewFrame, which uses the display size and
    // input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // One panel docked to an edge of the window, laid out again every frame from the window's
    // size, so nothing hangs off the edge of an upright phone-sized window and the game stays in
    // view beside it.
    const DockLayout layout = LayoutFor(drawableWidth, drawableHeight, dockSide_);
    ImGui::SetNextWindowPos({layout.panel.x, layout.panel.y}, ImGuiCond_Always);
    ImGui::SetNextWindowSize({layout.panel.width, layout.panel.height}, ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar |
                                   ImGuiWindowFlags_NoSavedSettings;
    // End is called whether or not Begin returns true, and the same holds for BeginChild and
    // EndChild below. The tab bar and tab items differ: their End calls belong only inside a
    // successful Begin.
    if (ImGui::Begin("Development", nullptr, flags)) {
        // The layout for this frame is already fixed, so a change of side shows from the next
        // frame.
        if (ImGui::SmallButton(dockSide_ == DockSide::Bottom ? "Dock top" : "Dock bottom"))
            dockSide_ = dockSide_ == DockSide::Bottom ? DockSide::Top : DockSide::Bottom;
        ImGui::SameLine();
        const auto& st = renderSystem_->renderer().stats();
        ImGui::TextDisabled("%.0f fps  frame %d  %d draw calls",
                            static_cast<double>(ImGui::GetIO().Framerate),
                            engine_->time().frameCount, st.drawCalls);
        if (ImGui::BeginTabBar("tabs")) {
            if (ImGui::BeginTabItem("Scene")) {
                const float listHeight = ImGui::GetContentRegionAvail().y * 0.28f;
                if (ImGui::BeginChild("hierarchy", {0, listHeight}, true))
                    DrawHierarchy();
                ImGui::EndChild();
                if (ImGui::BeginChild("inspector", {0, 0}, false))
                    DrawInspector();
                ImGui::EndChild();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Stats")) {
                DrawStats();
                ImGui::EndTabItem();
            }
            // ImGui takes the tab's identity from the part starting at "###" and shows only what
            // precedes it. With three errors the label reads "Content (3)", yet it is still the
            // same tab, so a changing count doesn't lose the selection.
            const std::string contentTab =
                contentErrors_.empty()
                    ? std::string("Content###content")
                    : "Content (" + std::to_string(contentErrors_.size()) + ")###content";
            const ImGuiTabItemFlags contentFlags =
                showContentTab_ ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
            // The request lasts for one drawing of the tab bar. Left set, it would pull the user
            // back to this tab every frame. While the tab bar isn't drawn, the request stays
            // pending.
            showContentTab_ = false;
            if (ImGui::BeginTabItem(contentTab.c_str(), nullptr, contentFlags)) {
                DrawContentErrors();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();

    ImGui::Render();
    glViewport(0, 0, drawableWidth, drawableHeight);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DevView::DrawStats() {
    const auto& st = renderSystem_->renderer().stats();
    ImGui::Text("%.1f fps", static_cast<double>(ImGui::GetIO().Framerate));
    ImGui::Text("frame %d", engine_->time().frameCount);
    ImGui::Text("objects %zu", engine_->objectCount());
    ImGui::Text("draw calls %d", st.drawCalls);
    ImGui::Text("meshes %d + %d see-through", st.opaqueMeshes, st.transparentMeshes);
    ImGui::Text("labels %d", st.labels);
    const engine::FrameTimings& ft = engine_->frameTimings();
    ImGui::Text("frame %.1f us", ft.total);
    for (size_t i = 0; i < engine::FrameTimings::kPhaseCount; ++i)
        ImGui::Text("  %-14s %8.1f us", engine::FrameTimings::kNames[i], ft.microseconds[i]);
    for (size_t i = 0; i < st.passCount; ++i)
        ImGui::Text("  draw %-12s %6.1f us", st.passes[i].name, st.passes[i].microseconds);
    // The slider edits a local copy, and the engine's scale is written only in a frame where the
    // user moves it, so changes made by the game are otherwise left alone.
    float scale = engine_->time().timeScale;
    if (ImGui::SliderFloat("time scale", &scale, 0.0f, 4.0f))
        engine_->time().timeScale = scale;
}

// Both texts replace the previous ones. An empty error list therefore clears old errors, but
// neither opens nor closes the view.
void DevView::ShowContentErrors(const std::string& status, const std::vector<std::string>& errors) {
    contentStatus_ = status;
    contentErrors_ = errors;
    // Errors are worth seeing at once: the view opens on them.
    if (!errors.empty()) {
        visible_ = true;
        showContentTab_ = true;
    }
}

// An empty name keeps the current selection. With no engine attached, the name is ignored and only
// the visibility changes.
void DevView::Open(const std::string& selectName) {
    visible_ = true;
    if (engine_ && !selectName.empty())
        selected_ = engine_->Find(selectName);
}

void DevView::DrawContentErrors() {
    // The text goes through "%s" because a percent sign in a status or an error would otherwise be
    // read as a format.
    ImGui::TextWrapped("%s", contentStatus_.empty() ? "F5 reloads the content from disk."
                                                    : contentStatus_.c_str());
    // Wrapped: an error names a file, a JSON path and what was expected, longer than the panel.
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
    for (const std::string& e : contentErrors_)
        ImGui::TextWrapped("%s", e.c_str());
    // The error colour is popped before the button so that its label keeps the normal colour.
    ImGui::PopStyleColor();
    if (!contentErrors_.empty() && ImGui::Button("Copy errors")) {
        std::string all;
        for (const std::string& e : contentErrors_)
            all += e + "\n";
        ImGui::SetClipboardText(all.c_str());
    }
}

void DevView::DrawHierarchy() {
    for (GameObject* root : engine_->RootObjects())
        DrawNode(root);
}

void DevView::DrawNode(GameObject* o) {
    // Every node uses the label "node", so the object's address is what tells them apart,
    // including siblings with the same name.
    ImGui::PushID(o);
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o->transform()->childCount() == 0)
        flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == o)
        flags |= ImGuiTreeNodeFlags_Selected;
    if (!o->activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const bool open = ImGui::TreeNodeEx("node", flags, "%s", o->name().c_str());
    // Popped before the children are drawn, so each child chooses its own colour. The condition
    // must match the one at the push, or ImGui's style stack goes out of balance.
    if (!o->activeInHierarchy())
        ImGui::PopStyleColor();
    // IsItemClicked asks about the last item drawn, so it has to come before the children.
    // Selecting also drops half-typed field texts and the last error, which belonged to the
    // previous selection.
    if (ImGui::IsItemClicked()) {
        selected_ = o;
        editing_.clear();
        fieldError_.clear();
    }
    if (open) {
        for (Transform* child : o->transform()->children())
            DrawNode(child->gameObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void DevView::DrawInspector() {
    // Looked up afresh each frame and tested, because there may be no selected object.
    GameObject* o = selected_.get();
    if (!o) {
        ImGui::TextDisabled("Select an object in the hierarchy.");
        return;
    }
    bool active = o->activeSelf();
    if (ImGui::Checkbox("##active", &active))
        o->SetActive(active);
    ImGui::SameLine();
    ImGui::Text("%s", o->name().c_str());
    ImGui::TextDisabled("tag %s, layer %d", o->tag().c_str(), o->layer());

    Transform& t = *o->transform();
    // Folded when the object has components of its own, which are what one selects it for.
    const ImGuiTreeNodeFlags transformFlags =
        o->components().size() > 1 ? ImGuiTreeNodeFlags_None : ImGuiTreeNodeFlags_DefaultOpen;
    if (ImGui::CollapsingHeader("Transform", transformFlags)) {
        // DragFloat3 writes three consecutive floats from &p.x, so this relies on Vector3 keeping
        // x, y and z side by side. Each value is written back only on a change; this matters most
        // for rotation, where storing the angles every frame would repeat the conversion for
        // nothing.
        Vector3 p = t.localPosition();
        if (ImGui::DragFloat3("position", &p.x, 0.05f))
            t.SetLocalPosition(p);
        Vector3 e = t.localEulerAngles();
        if (ImGui::DragFloat3("rotation", &e.x, 0.5f))
            t.SetLocalEulerAngles(e);
        Vector3 s = t.localScale();
        if (ImGui::DragFloat3("scale", &s.x, 0.01f))
            t.SetLocalScale(s);
    }
    // By index: a command button may add a component to this object while the list is drawn.
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        // The Transform has its own section above. Its slot still counts in the index, which
        // becomes the component's ImGui id and keeps two components of the same type apart.
        if (c != &t)
            DrawComponent(c, static_cast<int>(i));
    }
    if (!fieldError_.empty())
        ImGui::TextColored({1.0f, 0.4f, 0.4f, 1.0f}, "%s", fieldError_.c_str());
}

// Picks the first widget that fits both the field's type and the current shape of its JSON value;
// anything left over becomes a text box holding JSON. Returns true when an edit was attempted,
// even if it was refused, so the caller must look at fieldError_ too.
bool DevView::DrawField(Component* c, const FieldInfo& f, void* self) {
    const bool readOnly = f.markers & FieldInfo::ReadOnly;
    if (readOnly)
        ImGui::BeginDisabled();
    bool edited = false;
    // Each call replaces fieldError_, so an accepted text clears the message of an earlier
    // refusal.
    auto apply = [&](const std::string& text) {
        fieldError_ = ApplyFieldText(*engine_, f, self, text);
        edited = true;
    };
    const Json value = FieldValue(f, self);
    const FieldWidget widget = WidgetFor(f);
    // The shape is tested before indexing; a value without exactly four elements falls through to
    // the later branches instead of being read out of bounds.
    if (widget == FieldWidget::Color && value.is_array() && value.size() == 4) {
        float rgba[4];
        for (int i = 0; i < 4; ++i)
            rgba[i] = value[static_cast<size_t>(i)].get<float>();
        if (ImGui::ColorEdit4(f.name.c_str(), rgba, ImGuiColorEditFlags_AlphaBar) && !readOnly)
            apply(ColorEditText(rgba));
    } else if (widget == FieldWidget::Vector && value.is_array() && value.size() == 3) {
        float xyz[3];
        for (int i = 0; i < 3; ++i)
            xyz[i] = value[static_cast<size_t>(i)].get<float>();
        if (ImGui::DragFloat3(f.name.c_str(), xyz, 0.05f) && !readOnly)
            apply(VectorEditText(xyz));
    } else if (widget == FieldWidget::RangePair && value.is_object() && value.contains("min") &&
               value.contains("max") && value["min"].is_number() && value["max"].is_number()) {
        float lo = value["min"].get<float>(), hi = value["max"].get<float>();
        if (ImGui::DragFloatRange2(f.name.c_str(), &lo, &hi, 0.01f, f.rangeMin, f.rangeMax) &&
            !readOnly)
            apply(RangePairEditText(f, lo, hi));
    } else if ((f.markers & FieldInfo::Range) && f.isNumber()) {
        float v = static_cast<float>(f.getNumber(self));
        if (ImGui::SliderFloat(f.name.c_str(), &v, f.rangeMin, f.rangeMax) && !readOnly) {
            SetFieldNumber(f, self, v);
            edited = true;
        }
    } else if (value.is_boolean() && !readOnly) {
        bool v = value.get<bool>();
        if (ImGui::Checkbox(f.name.c_str(), &v))
            apply(v ? "true" : "false");
    } else if (f.isNumber() && !readOnly && value.is_number()) {
        float v = static_cast<float>(f.getNumber(self));
        if (ImGui::DragFloat(f.name.c_str(), &v, 0.05f)) {
            SetFieldNumber(f, self, v);
            edited = true;
        }
    } else {
        // The component's address is part of the key, so fields of the same name on two components
        // keep separate unfinished texts.
        const std::string key = std::to_string(reinterpret_cast<uintptr_t>(c)) + "/" + f.name;
        auto it = editing_.find(key);
        // Unfinished text wins over the stored value, which is turned into JSON again every frame.
        std::string text = it != editing_.end() ? it->second : value.dump();
        char buf[1024];
        std::snprintf(buf, sizeof(buf), "%s", text.c_str());
        // InputText returns true only on Enter, so incomplete JSON such as "[1, 2" isn't applied
        // while it is being typed.
        const ImGuiInputTextFlags inputFlags =
            ImGuiInputTextFlags_EnterReturnsTrue |
            (readOnly ? ImGuiInputTextFlags_ReadOnly : ImGuiInputTextFlags_None);
        const bool entered = ImGui::InputText(f.name.c_str(), buf, sizeof(buf), inputFlags);
        if (ImGui::IsItemActive() && !readOnly)
            editing_[key] = buf;
        // After Enter the draft is dropped even if the text was refused, so the box goes back to
        // showing what the field really holds. Leaving the box without Enter discards the draft in
        // the same way.
        if (entered && !readOnly) {
            apply(buf);
            editing_.erase(key);
        } else if (!ImGui::IsItemActive()) {
            editing_.erase(key);
        }
    }
    if (readOnly)
        ImGui::EndDisabled();
    return edited;
}

void DevView::DrawComponent(Component* c, int index) {
    // An unregistered component has no info; it gets a title and, if it is a Behaviour, its
    // enabled box, but no fields or commands.
    const TypeInfo* info = Registry::Instance().FindFor(*c);
    ImGui::PushID(index);
    const std::string title = info ? info->name : std::string("(unregistered component)");
    const bool open = ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        ImGui::SameLine(ImGui::GetWindowWidth() - 40.0f);
        bool enabled = b->enabled();
        if (ImGui::Checkbox("##enabled", &enabled))
            b->SetEnabled(enabled);
    }
    if (open && info) {
        // Field and command functions take an untyped pointer, so it must be the one info->self
        // produces for this type.
        void* self = info->self(c);
        bool edited = false;
        // Widgets leave room for the longest label at their right, up to half the panel, so no
        // name runs past the panel's edge.
        float label = 0.0f;
        for (const FieldInfo& f : info->fields)
            label = std::max(label, ImGui::CalcTextSize(f.name.c_str()).x);
        const float width = ImGui::GetContentRegionAvail().x;
        // A negative width makes ImGui leave that many pixels free at the right. With a 120 pixel
        // label, inner spacing of 4 and a panel 300 wide, 128 are left; a 200 pixel label would
        // need 208 and is held to 150.
        ImGui::PushItemWidth(
            -std::min(label + ImGui::GetStyle().ItemInnerSpacing.x * 2.0f, width * 0.5f));
        for (const FieldInfo& f : info->fields) {
            // Skipping comes first, so a hidden field's gap and heading disappear with it.
            if (f.markers & FieldInfo::Hidden)
                continue;
            if (f.spaceBefore > 0.0f)
                ImGui::Dummy({0.0f, f.spaceBefore});
            if (!f.header.empty()) {
                ImGui::Spacing();
                ImGui::TextColored({0.95f, 0.8f, 0.45f, 1.0f}, "%s", f.header.c_str());
                ImGui::Separator();
            }
            ImGui::PushID(f.name.c_str());
            // The |= form calls DrawField for every field; a short-circuiting || would stop
            // drawing the rest after the first edit.
            edited |= DrawField(c, f, self);
            if (!f.tooltip.empty() && ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", f.tooltip.c_str());
            ImGui::PopID();
        }
        ImGui::PopItemWidth();
        // Waits until all fields are drawn, so the commands see the finished edits, and holds back
        // while an error is showing.
        if (edited && fieldError_.empty())
            RunValueChangeCommands(*info, self);
        for (size_t i = 0; i < info->commands.size(); ++i) {
            const TypeInfo::Command& cmd = info->commands[i];
            // Kept in a variable because the command may itself change whether the component is
            // available, and BeginDisabled and EndDisabled must still pair up.
            const bool available = CommandAvailable(*info, static_cast<int>(i), *c);
            if (!available)
                ImGui::BeginDisabled();
            if (ImGui::Button(cmd.name.c_str()))
                cmd.invoke(self);
            if (!available) {
                ImGui::EndDisabled();
                // Disabled items don't normally report hovering, hence the flag. The tooltip comes
                // after EndDisabled so that it isn't dimmed.
                if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                    ImGui::SetTooltip("runs while the component is enabled and active");
            }
            // Buttons flow along the line while they fit.
            if (i + 1 < info->commands.size()) {
                const float next = ImGui::CalcTextSize(info->commands[i + 1].name.c_str()).x +
                                   ImGui::GetStyle().FramePadding.x * 2.0f;
                // With the last button ending at 210, spacing of 8 and a limit of 300, a next
                // button 60 wide ends at 278 and stays on the line; one 90 wide would reach 308
                // and starts a new line.
                if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next <
                    ImGui::GetWindowPos().x + ImGui::GetContentRegionMax().x)
                    ImGui::SameLine();
            }
        }
    }
    ImGui::PopID();
}

}  // namespace engine::devview
