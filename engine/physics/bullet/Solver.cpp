/*
 * Reserves the solver's body, contact and friction pools as it is built, with room for two
 * friction rows to each contact.
 */
#include "engine/physics/bullet/Solver.hpp"

namespace engine::physics_detail {

Solver::Solver() {
    constexpr int kBodies = 128;
    constexpr int kContacts = 512;
    m_tmpSolverBodyPool.reserve(kBodies);
    m_tmpSolverContactConstraintPool.reserve(kContacts);
    m_tmpSolverContactFrictionConstraintPool.reserve(kContacts * 2);
    m_orderTmpConstraintPool.reserve(kContacts);
    m_orderFrictionConstraintPool.reserve(kContacts * 2);
}

}  // namespace engine::physics_detail
