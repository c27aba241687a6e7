#pragma once
// The real application server for the helper tests, with staff members as
// the tests write them: the staff number is also the name code.
#include <string>
#include <vector>

#include "tests/support/e2e/RealServer.h"

namespace helpers_e2e {

class HelpersServer : public qv::test::RealServer {
public:
    using RealServer::addStaff;
    // A staff member who may log in (or not); returns the staff id.
    int addStaff(const std::string& code, const std::string& name, const std::string& password,
                 const std::vector<std::string>& rights = {}, bool desktopLogin = true, int departmentId = 0) {
        return addStaff(qv::test::NewStaff{code, name, code, password, rights, desktopLogin, false, departmentId});
    }
};

}  // namespace helpers_e2e
