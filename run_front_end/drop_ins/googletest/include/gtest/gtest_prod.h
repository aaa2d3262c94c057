#pragma once

// Lets the test `suite`.`name` reach the private members of the class it stands in.
#define FRIEND_TEST(suite, name) friend class suite##_##name##_Test
