#include "engine/devview/DevView.hpp"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdio>
#include <functional>

#include "engine/core/Asset.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/devview/FieldEdit.hpp"
#include "engine/render/DebugDraw.hpp"
#include "engine/render/RenderSystem.hpp"

namespace engine::devview {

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
    renderSystem_ = &renderSystem;
    renderSystem.drawWorldExtras = [this](render::Renderer& r) { CollectGizmos(r); };
    ready_ = true;
    return true;
}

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
    if (!visible_) {
        Gizmos::BeginCollecting();
        Gizmos::EndCollecting();
    }
}

void DevView::CollectGizmos(render::Renderer& renderer) {
    if (!visible_ || !engine_)
        return;
    Gizmos::BeginCollecting();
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
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    const float w = static_cast<float>(drawableWidth);
    const float h = static_cast<float>(drawableHeight);
    ImGui::SetNextWindowPos({0, 0}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({w * 0.5f, h * 0.45f}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Hierarchy"))
        DrawHierarchy();
    ImGui::End();
    ImGui::SetNextWindowPos({0, h * 0.45f}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({w * 0.75f, h * 0.55f}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector"))
        DrawInspector();
    ImGui::End();
    ImGui::SetNextWindowPos({w * 0.55f, 0}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Stats", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        const auto& st = renderSystem_->renderer().stats();
        ImGui::Text("%.1f fps", static_cast<double>(ImGui::GetIO().Framerate));
        ImGui::Text("frame %d", engine_->time().frameCount);
        ImGui::Text("objects %zu", engine_->objectCount());
        ImGui::Text("draw calls %d", st.drawCalls);
        ImGui::Text("meshes %d + %d see-through", st.opaqueMeshes, st.transparentMeshes);
        ImGui::Text("labels %d", st.labels);
        float scale = engine_->time().timeScale;
        if (ImGui::SliderFloat("time scale", &scale, 0.0f, 4.0f))
            engine_->time().timeScale = scale;
    }
    ImGui::End();

    ImGui::Render();
    glViewport(0, 0, drawableWidth, drawableHeight);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DevView::DrawHierarchy() {
    for (GameObject* root : engine_->RootObjects())
        DrawNode(root);
}

void DevView::DrawNode(GameObject* o) {
    ImGui::PushID(o);
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o->transform()->childCount() == 0)
        flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == o)
        flags |= ImGuiTreeNodeFlags_Selected;
    if (!o->activeInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const bool open = ImGui::TreeNodeEx("node", flags, "%s", o->name().c_str());
    if (!o->activeInHierarchy())
        ImGui::PopStyleColor();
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
    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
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
        if (c != &t)
            DrawComponent(c, static_cast<int>(i));
    }
    if (!fieldError_.empty())
        ImGui::TextColored({1.0f, 0.4f, 0.4f, 1.0f}, "%s", fieldError_.c_str());
}

void DevView::DrawComponent(Component* c, int index) {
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
        void* self = info->self(c);
        for (const FieldInfo& f : info->fields) {
            if (f.markers & FieldInfo::Hidden)
                continue;
            ImGui::PushID(f.name.c_str());
            const bool readOnly = f.markers & FieldInfo::ReadOnly;
            if (readOnly)
                ImGui::BeginDisabled();
            const Json value = FieldValue(f, self);
            if ((f.markers & FieldInfo::Range) && f.getNumber && f.setNumber) {
                float v = static_cast<float>(f.getNumber(self));
                if (ImGui::SliderFloat(f.name.c_str(), &v, f.rangeMin, f.rangeMax) && !readOnly)
                    SetFieldNumber(f, self, v);
            } else if (value.is_boolean() && !readOnly) {
                bool v = value.get<bool>();
                if (ImGui::Checkbox(f.name.c_str(), &v))
                    fieldError_ = ApplyFieldText(*engine_, f, self, v ? "true" : "false");
            } else if (f.getNumber && f.setNumber && !readOnly && value.is_number()) {
                float v = static_cast<float>(f.getNumber(self));
                if (ImGui::DragFloat(f.name.c_str(), &v, 0.05f))
                    SetFieldNumber(f, self, v);
            } else {
                const std::string key =
                    std::to_string(reinterpret_cast<uintptr_t>(c)) + "/" + f.name;
                auto it = editing_.find(key);
                std::string text = it != editing_.end() ? it->second : value.dump();
                char buf[1024];
                std::snprintf(buf, sizeof(buf), "%s", text.c_str());
                const ImGuiInputTextFlags flags =
                    ImGuiInputTextFlags_EnterReturnsTrue |
                    (readOnly ? ImGuiInputTextFlags_ReadOnly : ImGuiInputTextFlags_None);
                const bool entered = ImGui::InputText(f.name.c_str(), buf, sizeof(buf), flags);
                if (ImGui::IsItemActive() && !readOnly)
                    editing_[key] = buf;
                if (entered && !readOnly) {
                    fieldError_ = ApplyFieldText(*engine_, f, self, buf);
                    editing_.erase(key);
                } else if (!ImGui::IsItemActive()) {
                    editing_.erase(key);
                }
            }
            if (readOnly)
                ImGui::EndDisabled();
            if (!f.tooltip.empty() && ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", f.tooltip.c_str());
            ImGui::PopID();
        }
        for (const TypeInfo::Command& cmd : info->commands)
            if (ImGui::Button(cmd.name.c_str()))
                cmd.invoke(self);
    }
    ImGui::PopID();
}

}  // namespace engine::devview
