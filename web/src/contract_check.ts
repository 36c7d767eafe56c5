// Checked by tsc, never bundled: the page can send only actions of the core's table, with
// their fields. Each line below must fail to type-check; tsc fails the build if one passes.

import { act, actWithText } from "./api";
import type { View } from "./view";

export function contractCheck(view: View) {
  // @ts-expect-error: no action has this type
  void act({ type: "noSuchAction" });
  // @ts-expect-error: toggleRole needs its role
  void act({ type: "toggleRole", imageId: "img1" });
  // @ts-expect-error: setStep takes a number
  void act({ type: "setStep", step: "2" });
  // @ts-expect-error: an edit goes with its text
  void act(view.work!.product!.fields[0].edit);
  // @ts-expect-error: a complete action takes no second text
  void actWithText({ type: "save" }, "x");
  // @ts-expect-error: the view has no such field
  void view.noSuchField;
}
