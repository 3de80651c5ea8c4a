#include "engine/ui/graphic.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template_fields.h"
#include "engine/scene/registry.h"

namespace engine {

void Graphic::RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<Graphic>("Graphic");
    TemplateFields::Register<Graphic>("Graphic",
                                      [](Graphic& g, const nlohmann::json& f, TemplateContext&) {
                                          if (auto it = f.find("color"); it != f.end()) {
                                              auto v = it->get<std::vector<float>>();
                                              if (v.size() == 4)
                                                  g.SetColor({v[0], v[1], v[2], v[3]});
                                          }
                                          g.SetRaycastTarget(f.value("raycastTarget", true));
                                      });
}

namespace {
const bool kRegistered = (Graphic::RegisterTypes(), true);
}  // namespace

}  // namespace engine
