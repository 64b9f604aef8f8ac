/*
 * Funnels every answer through one atomic flag in State, which all copies of a responder share, so
 * the first answer reaches the callback and later ones are dropped.
 */
#include "app/shell/command_responder.hpp"

#include <utility>

namespace wrenfold::shell {

CommandResponder::CommandResponder(Deliver deliver)
    : state_(std::make_shared<State>(std::move(deliver))) {}

CommandResponder::State::~State() {
  // Runs when the last copy goes.
  if (!answered.exchange(true)) deliver(base::Err(std::string("The command ended without an answer")));
}

void CommandResponder::answer(CommandResult result) const {
  if (state_->answered.exchange(true)) return;
  state_->deliver(std::move(result));
}

void CommandResponder::resolve(boost::json::value result) const { answer(std::move(result)); }

void CommandResponder::reject(std::string error) const { answer(base::Err(std::move(error))); }

}  // namespace wrenfold::shell
