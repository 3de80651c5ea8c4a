#pragma once
// Customer service: set-up with its ids; the set-up callback may come on any thread.

#include <functional>
#include <memory>
#include <string_view>

#include "engine/device/service.h"

namespace engine::device {

class CustomerService : public Service<CustomerService> {
  public:
    virtual ~CustomerService() = default;
    virtual void SetInitCallback(std::function<void()> callback) = 0;
    virtual void Init(std::string_view appId, std::string_view domain, std::string_view appKey) = 0;

    static std::shared_ptr<CustomerService> MakeDesktop();
};

}  // namespace engine::device
