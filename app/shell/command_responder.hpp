// The answer to one command a page called: a JSON result or an error text, given once, from any
// thread. A responder dropped without an answer rejects the call, so no page waits forever.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <boost/json/value.hpp>

#include "base/result.hpp"

namespace wrenfold::shell {

using CommandResult = base::Result<boost::json::value, std::string>;

class CommandResponder {
 public:
  using Deliver = std::function<void(CommandResult)>;

  explicit CommandResponder(Deliver deliver);

  void resolve(boost::json::value result) const;
  void reject(std::string error) const;
  void answer(CommandResult result) const;

 private:
  struct State {
    explicit State(Deliver d) : deliver(std::move(d)) {}
    ~State();
    Deliver deliver;
    std::atomic<bool> answered = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace wrenfold::shell
