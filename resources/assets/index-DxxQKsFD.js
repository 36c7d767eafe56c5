// Stand-in program until the interface bundle is built (the bundle built into the build folder replaces it).
const root = document.getElementById("root");
if (root) {
  const box = document.createElement("main");
  box.className = "placeholder";
  const icon = document.createElement("img");
  icon.src = "/icon.svg";
  icon.alt = "";
  const title = document.createElement("h1");
  title.textContent = "Korvessa Zidazir";
  const bar = document.createElement("span");
  bar.className = "accent";
  const note = document.createElement("p");
  note.textContent = "The interface bundle has not been built into this executable yet.";
  box.append(icon, title, bar, note);
  root.append(box);
}
document.title = "Korvessa\u00ae Zidazir";
