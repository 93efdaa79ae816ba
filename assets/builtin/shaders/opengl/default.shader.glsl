@shardel(type='fragment', name='Combiner', version='1.0.0', description='The colour combiner for OpenGL', author='Quenlow')

@if(VERTEX_SHADER)
@{GLSL_VERSION}
@{attr} vec4 aVtxPos;
@for(i in 0..2)
@if(o_textures[i])
@{attr} vec2 aTexCoord@{i};
@{out} vec2 vTexCoord@{i};
@{update_floats(2)}
@if(o_clamp[i][0])
@{attr} float aTexClampS@{i};
@{out} float vTexClampS@{i};
@{update_floats(1)}
@end
@if(o_clamp[i][1])
@{attr} float aTexClampT@{i};
@{out} float vTexClampT@{i};
@{update_floats(1)}
@end
@end
@end
@if(o_fog)
@{attr} vec4 aFog;
@{out} vec4 vFogW;
@{update_floats(4)}
@end
@if(o_grayscale)
@{attr} vec4 aGrayscaleColor;
@{out} vec4 vGrayscaleColor;
@{update_floats(4)}
@end
@for(i in 1..(o_inputs + 1))
@if(o_alpha)
@{attr} vec4 aInput@{i};
@{out} vec4 vInputW@{i};
@{update_floats(4)}
@else
@{attr} vec3 aInput@{i};
@{out} vec3 vInputW@{i};
@{update_floats(3)}
@end
@end
@{out} float vShadeW;
void main() {
@for(i in 0..2)
@if(o_textures[i])
    vTexCoord@{i} = aTexCoord@{i};
@if(o_clamp[i][0]) vTexClampS@{i} = aTexClampS@{i};
@if(o_clamp[i][1]) vTexClampT@{i} = aTexClampT@{i};
@end
@end
@if(o_fog) vFogW = aFog * aVtxPos.w;
@if(o_grayscale) vGrayscaleColor = aGrayscaleColor;
@for(i in 1..(o_inputs + 1))
    vInputW@{i} = aInput@{i} * aVtxPos.w;
@end
    vShadeW = aVtxPos.w;
    gl_Position = aVtxPos;
@if(opengles) gl_Position.z *= 0.3;
}
@else
@{GLSL_VERSION}
@if(dual_out)
out vec4 vOutColor;
out vec4 vOutColor1;
@elseif(dual_out_es)
layout(location = 0, index = 0) out vec4 vOutColor;
layout(location = 0, index = 1) out vec4 vOutColor1;
@elseif(single_out)
out vec4 vOutColor;
@end
@for(i in 0..2)
@if(o_textures[i])
@{attr} vec2 vTexCoord@{i};
@if(o_clamp[i][0]) @{attr} float vTexClampS@{i};
@if(o_clamp[i][1]) @{attr} float vTexClampT@{i};
uniform sampler2D uTex@{i};
@if(o_masks[i]) uniform sampler2D uTexMask@{i};
@if(o_blend[i]) uniform sampler2D uTexBlend@{i};
@end
@end
@if(o_fog) @{attr} vec4 vFogW;
@if(o_grayscale) @{attr} vec4 vGrayscaleColor;
@for(i in 1..(o_inputs + 1))
@if(o_alpha) @{attr} vec4 vInputW@{i};
@if(o_alpha == 0) @{attr} vec3 vInputW@{i};
@end
@{attr} float vShadeW;
uniform int frame_count;
uniform float noise_scale;
@if(o_prim_depth) uniform float prim_depth;
uniform int texture_width[2];
uniform int texture_height[2];
uniform int texture_filtering[2];

float random(in vec3 value) {
    float r = dot(sin(value), vec3(12.9898, 78.233, 37.719));
    return fract(sin(r) * 143758.5453);
}

vec4 fromLinear(vec4 linearRGB) {
    vec3 cutoff = vec3(lessThan(linearRGB.rgb, vec3(0.0031308)));
    vec3 higher = vec3(1.055) * pow(linearRGB.rgb, vec3(1.0 / 2.4)) - vec3(0.055);
    vec3 lower = linearRGB.rgb * vec3(12.92);
    return vec4(mix(higher, lower, cutoff), linearRGB.a);
}

// The console's three-point filter: the nearest texel blended towards its two neighbours across the triangle it
// falls in.
vec4 filter3point(in sampler2D tex, in vec2 texCoord, in vec2 texSize) {
    vec2 offset = fract(texCoord * texSize - vec2(0.5));
    offset -= vec2(step(1.0, offset.x + offset.y));
    vec4 c0 = @{texture}(tex, texCoord - offset / texSize);
    vec4 c1 = @{texture}(tex, texCoord - vec2(offset.x - sign(offset.x), offset.y) / texSize);
    vec4 c2 = @{texture}(tex, texCoord - vec2(offset.x, offset.y - sign(offset.y)) / texSize);
    return c0 + abs(offset.x) * (c1 - c0) + abs(offset.y) * (c2 - c0);
}

vec4 hookTexture2D(in sampler2D tex, in vec2 uv, in vec2 texSize, in int filtering) {
@if(o_three_point_filtering)
    if (filtering == @{FILTER_THREE_POINT}) {
        return filter3point(tex, uv, texSize);
    }
@end
    return @{texture}(tex, uv);
}

void main() {
@if(o_fog) vec4 vFog = vFogW / vShadeW;
@for(i in 1..(o_inputs + 1))
@if(o_alpha) vec4 vInput@{i} = vInputW@{i} / vShadeW;
@if(o_alpha == 0) vec3 vInput@{i} = vInputW@{i} / vShadeW;
@end
@for(i in 0..2)
@if(o_textures[i])
    vec2 texSize@{i} = vec2(float(texture_width[@{i}]), float(texture_height[@{i}]));
    vec2 texCoord@{i} = vTexCoord@{i};
@if(o_clamp[i][0]) texCoord@{i}.s = clamp(texCoord@{i}.s, 0.5 / texSize@{i}.s, vTexClampS@{i});
@if(o_clamp[i][1]) texCoord@{i}.t = clamp(texCoord@{i}.t, 0.5 / texSize@{i}.t, vTexClampT@{i});
    vec4 texVal@{i} = hookTexture2D(uTex@{i}, texCoord@{i}, texSize@{i}, texture_filtering[@{i}]);
@if(o_masks[i])
    vec4 maskVal@{i} = hookTexture2D(uTexMask@{i}, texCoord@{i}, vec2(textureSize(uTexMask@{i}, 0)), texture_filtering[@{i}]);
@if(o_blend[i])
    vec4 blendVal@{i} = hookTexture2D(uTexBlend@{i}, texCoord@{i}, texSize@{i}, texture_filtering[@{i}]);
@else
    vec4 blendVal@{i} = vec4(0.0, 0.0, 0.0, 0.0);
@end
    texVal@{i} = mix(texVal@{i}, blendVal@{i}, maskVal@{i}.a);
@end
@end
@end
@if(o_alpha)
    vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);
@else
    vec3 texel = vec3(0.0, 0.0, 0.0);
@end
@for(c in 0..(if o_2cyc then 2 else 1))
@if(c == 1)
@if(o_alpha)
@if(o_c[c][1][2] == SHADER_COMBINED)
    texel.a = clamp(texel.a, -1.01, 1.01);
@else
    texel.a = clamp(texel.a, -0.51, 1.51);
@end
@end
@if(o_c[c][0][2] == SHADER_COMBINED)
    texel.rgb = clamp(texel.rgb, -1.01, 1.01);
@else
    texel.rgb = clamp(texel.rgb, -0.51, 1.51);
@end
@end
@if(o_alpha && o_color_alpha_same[c] == 0)
    texel = vec4(@{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], 0, 0, 1, c == 0)}, @{append_formula(o_c[c], o_do_single[c][1], o_do_multiply[c][1], o_do_mix[c][1], 1, 1, 1, c == 0)});
@else
    texel = @{append_formula(o_c[c], o_do_single[c][0], o_do_multiply[c][0], o_do_mix[c][0], o_alpha, 0, o_alpha, c == 0)};
@end
@end
    texel = clamp(clamp(texel, -0.51, 1.51), 0.0, 1.0);
@if(o_fog) texel.rgb = mix(texel.rgb, vFog.rgb, vFog.a);
@if(o_texture_edge && o_alpha) if (texel.a > 0.19) texel.a = 1.0; else discard;
@if(o_alpha && o_noise) texel.a *= floor(clamp(random(vec3(floor(gl_FragCoord.xy * noise_scale), float(frame_count))) + texel.a, 0.0, 1.0));
@if(o_grayscale)
    float intensity = (texel.r + texel.g + texel.b) / 3.0;
    texel.rgb = mix(texel.rgb, vGrayscaleColor.rgb * intensity, vGrayscaleColor.a);
@end
@if(o_alpha)
@if(o_alpha_threshold) if (texel.a < 8.0 / 256.0) discard;
@if(o_invisible) texel.a = 0.0;
@if(dual_source)
    @{vOutColor} = vec4(texel.rgb, @{if o_invisible then "0.0" else "1.0"});
    vOutColor1 = vec4(0.0, 0.0, 0.0, texel.a);
@else
    @{vOutColor} = texel;
@end
@else
    @{vOutColor} = vec4(texel, 1.0);
@end
@if(srgb_mode) @{vOutColor} = fromLinear(@{vOutColor});
@if(o_prim_depth) gl_FragDepth = prim_depth;
}
@end
