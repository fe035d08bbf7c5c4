// PLACEHOLDER
namespace velm {}
